#include <cstdio>

#include "platform/env.h"
#include "tools/tool_args.h"
#include "tools/zorpdir.h"

int main(int argc, char** argv) {
  const auto dir = qv::ToolDirectory(argc, argv);
  if (!dir) {
    qv::PrintToolUsage(stdout);
    return 0;
  }
  return qv::RunZorpDir(qv::DefaultEnv(), *dir, stdout);
}
