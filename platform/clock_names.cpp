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
  ReplaceFileAtomically(env, counterPath, std::to_string(next) + "\n", /*durable=*/false);
  return next;
}

}  // namespace qv
