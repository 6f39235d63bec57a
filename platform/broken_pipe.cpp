#include "platform/broken_pipe.h"

#include <csignal>

namespace qv {

void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace qv
