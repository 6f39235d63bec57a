#include "tic/areas/dupe_list.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/file_ops.h"

namespace qv {

namespace {

uint32_t ReadLittle32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void AppendLittle32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Reads at most capacity entries; false when the file exists but cannot be
// read (held for longer than the retry bound, or a read error).
bool ReadEntries(Env& env, const std::string& path, size_t capacity,
                 std::vector<DupeEntry>& entries) {
  OpenResult opened = OpenRetrying(env, path, OpenMode::kRead);
  if (opened.status == OpenStatus::kMissing) return true;
  // A pipe in its place holds no list: a read would wait for its writer.
  if (!opened.ok() || !opened.file->IsRegularFile()) return false;
  std::vector<unsigned char> bytes(capacity * kDupeEntrySize);
  size_t filled = 0;
  while (filled < bytes.size()) {
    const int64_t n = opened.file->Read(bytes.data() + filled, bytes.size() - filled);
    if (n < 0) return false;
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  entries = DecodeDupeEntries(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), filled), capacity);
  return true;
}

// A dupe list as a batch changes it: entries oldest first, and how often
// each is there, so that a lookup does not read the list through.
class BatchedDupes : public PendingContents {
 public:
  BatchedDupes(const std::vector<DupeEntry>& entries, size_t capacity) : capacity_(capacity) {
    for (const DupeEntry& entry : entries) Push(entry);
  }

  bool Holds(const DupeEntry& entry) const { return counts_.count(Key(entry)) != 0; }

  // The oldest gives way when the list is full; a list without room keeps
  // nothing.
  void Add(const DupeEntry& entry) {
    if (capacity_ == 0) return;
    while (entries_.size() >= capacity_) {
      const auto count = counts_.find(Key(entries_.front()));
      if (--count->second == 0) counts_.erase(count);
      entries_.pop_front();
    }
    Push(entry);
  }

  std::string Text() const override {
    return EncodeDupeEntries(std::vector<DupeEntry>(entries_.begin(), entries_.end()));
  }

 private:
  static uint64_t Key(const DupeEntry& entry) { return uint64_t{entry.crc} << 32 | entry.length; }
  void Push(const DupeEntry& entry) {
    entries_.push_back(entry);
    ++counts_[Key(entry)];
  }

  size_t capacity_;
  std::deque<DupeEntry> entries_;
  std::unordered_map<uint64_t, size_t> counts_;
};

BatchedDupes* BatchedDupesOf(RunContext& run, const std::string& path) {
  PendingRewrite* pending = FindPendingRewrite(run.batch, path);
  return pending ? dynamic_cast<BatchedDupes*>(pending->contents.get()) : nullptr;
}

}  // namespace

std::vector<DupeEntry> DecodeDupeEntries(std::string_view bytes, size_t capacity) {
  const size_t count = std::min(bytes.size() / kDupeEntrySize, capacity);
  std::vector<DupeEntry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * kDupeEntrySize;
    entries.push_back({ReadLittle32(p), ReadLittle32(p + 4)});
  }
  return entries;
}

std::string EncodeDupeEntries(const std::vector<DupeEntry>& entries) {
  std::string out;
  out.reserve(entries.size() * kDupeEntrySize);
  for (const DupeEntry& entry : entries) {
    AppendLittle32(out, entry.crc);
    AppendLittle32(out, entry.length);
  }
  return out;
}

std::string DupeListPath(const Config& config, const Area& area) {
  if (!area.dupeFile || area.dupeFile->empty()) return {};
  return config.dupeDir + *area.dupeFile;
}

bool DupeLookup(RunContext& run, const Area& area, uint32_t crc, uint32_t length,
                DupeBuffer& buffer) {
  buffer = DupeBuffer{};
  const std::string path = DupeListPath(run.config, area);
  if (path.empty()) return false;
  const DupeEntry wanted{crc, length};
  if (const BatchedDupes* batched = BatchedDupesOf(run, path)) return batched->Holds(wanted);
  buffer.readable = ReadEntries(run.env, path, run.config.dupeSize, buffer.entries);
  for (const DupeEntry& entry : buffer.entries)
    if (entry == wanted) return true;
  return false;
}

bool DupeRecord(RunContext& run, const Area& area, uint32_t crc, uint32_t length,
                DupeBuffer& buffer) {
  const std::string path = DupeListPath(run.config, area);
  if (path.empty()) return true;
  const DupeEntry added{crc, length};
  // The list is read once per batch and changed in memory; the batch writes
  // it once at its end (see write_batch.h). One that could not be read is
  // never rewritten: its entries would be lost.
  BatchedDupes* batched = BatchedDupesOf(run, path);
  if (!batched && !buffer.readable) {
    run.log.Message("  Couldn't rewrite dupefile '%s'", path.c_str());
    return false;
  }
  if (!batched) {
    PendingRewrite& pending = run.batch.rewrites[path];
    pending.contents = std::make_unique<BatchedDupes>(buffer.entries, run.config.dupeSize);
    run.batch.directories.insert(DirectoryOf(path));
    batched = static_cast<BatchedDupes*>(pending.contents.get());
  }
  batched->Add(added);
  return true;
}

}  // namespace qv
