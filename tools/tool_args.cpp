#include "tools/tool_args.h"

#include <cstring>

#include "core/text.h"

namespace qv {

void PrintToolUsage(std::FILE* out) {
  std::fputs("USE: UNZORP [inbound]\n", out);
  std::fputs("     Unpacks ZRP archives. If INBOUND is specified, this path will be\n", out);
  std::fputs("     used, otherwise the current directory will be used.\n", out);
}

std::optional<std::string> ToolDirectory(int argc, const char* const* argv) {
  if (argc < 2) return std::string("./");
  if (std::strcmp(argv[1], "-?") == 0) return std::nullopt;
  return WithTrailingSlash(argv[1]);
}

}  // namespace qv
