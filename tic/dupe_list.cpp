#include "tic/dupe_list.h"

#include <algorithm>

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

// The entries after the new one is added: the oldest gives way when the list
// is full. A list without room keeps nothing.
std::string EncodeWithNewEntry(const std::vector<DupeEntry>& entries, size_t capacity,
                               const DupeEntry& added) {
  if (capacity == 0) return {};
  const size_t first = entries.size() >= capacity ? entries.size() - capacity + 1 : 0;
  std::vector<DupeEntry> kept(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end());
  kept.push_back(added);
  return EncodeDupeEntries(kept);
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
  // In a batch the list is read once and changed in memory; the batch
  // writes it once at its end (see GroupCommit).
  if (const PendingRewrite* pending = FindPendingRewrite(run.groupCommit, path)) {
    buffer.entries = DecodeDupeEntries(pending->text, run.config.dupeSize);
    buffer.readable = true;
  } else {
    buffer.readable = ReadEntries(run.env, path, run.config.dupeSize, buffer.entries);
  }
  const DupeEntry wanted{crc, length};
  for (const DupeEntry& entry : buffer.entries)
    if (entry == wanted) return true;
  return false;
}

bool DupeRecord(RunContext& run, const Area& area, uint32_t crc, uint32_t length,
                DupeBuffer& buffer) {
  const std::string path = DupeListPath(run.config, area);
  if (path.empty()) return true;
  const std::string contents =
      EncodeWithNewEntry(buffer.entries, run.config.dupeSize, DupeEntry{crc, length});
  if (buffer.readable && run.groupCommit) {
    run.groupCommit->rewrites[path].text = contents;
    run.groupCommit->directories.insert(DirectoryOf(path));
    return true;
  }
  if (buffer.readable && ReplaceFileAtomically(run.env, path, contents)) return true;
  run.log.Message("  Couldn't rewrite dupefile '%s'", path.c_str());
  return false;
}

}  // namespace qv
