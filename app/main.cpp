#include "app/run_sequence.h"

int main(int argc, char** argv) { return qv::RunQuarvelt(qv::DefaultEnv(), argc, argv); }
