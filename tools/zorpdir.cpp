#include "tools/zorpdir.h"

#include "core/text.h"
#include "platform/clock.h"
#include "tools/archive_walk.h"

namespace qv {
namespace {

// Shown in the name column for an entry that names no file.
constexpr const char* kNoFileName = "(no name)";

std::string GroupedNumber(int64_t t) {
  const long long v = t;
  if (v >= 1000000) return Format("%4lld.%03lld.%03lld", v / 1000000, v % 1000000 / 1000, v % 1000);
  if (v >= 1000) return Format("     %3lld.%03lld", v / 1000, v % 1000);
  return Format("         %3lld", v);
}

}  // namespace

std::string ZorpDirEntryLine(const TicInfo& tic) {
  std::string line = Format("  %-13s %9lld ", tic.file ? tic.file->c_str() : kNoFileName,
                            static_cast<long long>(tic.size));
  if (tic.date != kUnknownDate) {
    const LocalTime t = BreakDownClock(tic.date);
    line += Format("%2d.%02d.%02d  %02d:%02d", t.day, t.month, t.year % 100, t.hour, t.minute);
  }
  return line;
}

std::string ZorpDirTotalLine(int64_t bytes, int files) {
  return GroupedNumber(bytes) + Format(" byte(s) in %d file(s)", files);
}

int RunZorpDir(Env& env, const std::string& dir, std::FILE* out) {
  ForEachToolArchive(env, dir, out, [out](const std::string& path, BufFile& archive) {
    int64_t bytes = 0;
    int files = 0;
    WalkToolEntries(archive, path, out, [&](TicInfo& tic, uint32_t) {
      ToolMessage(out, ZorpDirEntryLine(tic));
      bytes += tic.size;
      ++files;
    });
    archive.Close();
    ToolMessage(out, ZorpDirTotalLine(bytes, files));
  });
  return 0;
}

}  // namespace qv
