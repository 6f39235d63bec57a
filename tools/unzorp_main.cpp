#include <cstdio>

#include "tools/tool_args.h"

int main(int argc, char** argv) {
  const auto dir = qv::ToolDirectory(argc, argv);
  if (!dir) {
    qv::PrintToolUsage(stdout);
    return 0;
  }
  return 0;
}
