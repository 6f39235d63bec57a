#include "platform/clock_names.h"

#include <charconv>

#include "platform/file_ops.h"

namespace qv {

uint64_t NextClockName(Env& env, const std::string& dir, const std::string& kind, uint64_t now) {
  const std::string counterPath = dir + ".qv-" + kind + ".seq";
  uint64_t last = 0;
  bool haveLast = false;
  if (const auto text = ReadWholeFile(env, counterPath)) {
    const char* begin = text->data();
    const char* end = begin + text->size();
    haveLast = std::from_chars(begin, end, last).ec == std::errc();
  }
  const uint64_t next = (haveLast && last + 1 > now) ? last + 1 : now;
  // Rewritten in place: a new file per name would cost an inode create and a
  // rename for every control file of a busy run. Should the counter ever be
  // lost, the clock still moves it on, and names are created exclusively.
  const std::string text = std::to_string(next) + "\n";
  OpenResult counter = env.Open(counterPath, OpenMode::kWriteTruncate);
  if (counter.ok()) (void)counter.file->Write(text.data(), text.size());
  return next;
}

}  // namespace qv
