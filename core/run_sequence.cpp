#include "core/run_sequence.h"

#include "core/run_context.h"

namespace qv {

int RunQuarvelt(Env& env, int argc, const char* const* argv, std::FILE* console) {
  (void)argc;
  (void)argv;
  RunContext run(env, console);
  return 0;
}

}  // namespace qv
