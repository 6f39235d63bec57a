#include "app/run_sequence.h"
#include "platform/broken_pipe.h"

int main(int argc, char** argv) {
  qv::IgnoreBrokenPipe();
  return qv::RunQuarvelt(qv::DefaultEnv(), argc, argv);
}
