#include "platform/clock_names.h"

#include <charconv>
#include <optional>

#include "platform/file_ops.h"

namespace qv {

namespace {

std::string CounterPath(const std::string& dir, const std::string& kind) {
  return dir + std::string(kBookkeepingPrefix) + kind + ".seq";
}

std::optional<uint64_t> ReadCounter(Env& env, const std::string& path) {
  uint64_t last = 0;
  if (const auto text = ReadWholeFile(env, path)) {
    const char* begin = text->data();
    const char* end = begin + text->size();
    if (std::from_chars(begin, end, last).ec == std::errc()) return last;
  }
  return std::nullopt;
}

// Rewritten in place: a new file per write would cost an inode create and a
// rename. Should the counter ever be lost, the clock still moves it on, and
// names are created exclusively.
void WriteCounter(Env& env, const std::string& path, uint64_t value) {
  const std::string text = std::to_string(value) + "\n";
  OpenResult counter = env.Open(path, OpenMode::kWriteTruncate);
  if (counter.ok()) (void)counter.file->Write(text.data(), text.size());
}

uint64_t After(std::optional<uint64_t> last, uint64_t now) {
  return (last && *last + 1 > now) ? *last + 1 : now;
}

}  // namespace

uint64_t NextClockName(Env& env, const std::string& dir, const std::string& kind, uint64_t now) {
  const std::string path = CounterPath(dir, kind);
  const uint64_t next = After(ReadCounter(env, path), now);
  WriteCounter(env, path, next);
  return next;
}

uint64_t ClockNameCounters::Next(const std::string& dir, const std::string& kind, uint64_t now) {
  const std::string path = CounterPath(dir, kind);
  auto [at, fresh] = counters_.try_emplace(path);
  Counter& counter = at->second;
  const uint64_t next = After(fresh ? ReadCounter(env_, path)
                                    : std::optional<uint64_t>(counter.last),
                              now);
  if (fresh || next > counter.reserved) {
    counter.reserved = next + kReserve;
    WriteCounter(env_, path, counter.reserved);
  }
  counter.last = next;
  counter.used = true;
  return next;
}

void ClockNameCounters::Flush() {
  for (auto& [path, counter] : counters_) {
    if (!counter.used || counter.last == counter.reserved) continue;
    WriteCounter(env_, path, counter.last);
    counter.reserved = counter.last;
  }
}

}  // namespace qv
