#include "app/run_entry.h"

namespace qv {

void ReportError(const RunEntry& entry, const std::string& line) {
  if (!entry.errors) return;
  std::fwrite(line.data(), 1, line.size(), entry.errors);
  std::fputc('\n', entry.errors);
  std::fflush(entry.errors);
  // A closed stream loses the line, never the run.
  std::clearerr(entry.errors);
}

}  // namespace qv
