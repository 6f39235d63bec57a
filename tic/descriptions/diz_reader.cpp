/*
 * Finds a description file inside an archive and returns its parsed text with the member's name.
 * ReadArchiveDescription wraps a byte range of an open file in an ArchiveSource, which libarchive
 * reads through the three callbacks; FindDescriptionText then walks the entries and ReadMember
 * unpacks the first match for DescriptionFromDiz. The limits on bytes, time, members and member
 * size are shared along this path, and passing the byte or time limit ends the search with no
 * result. Built without libarchive, it finds nothing.
 */
#include "tic/descriptions/diz_reader.h"

#include "platform/wildcard.h"

#ifdef QV_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

#include <cstdio>
#include <memory>

namespace qv {

// One leading "./", as tar archives often have, is ignored. A name inside a directory, such as
// "docs/FILE_ID.DIZ", does not match.
bool IsDescriptionMemberName(std::string_view name) {
  if (name.starts_with("./")) name.remove_prefix(2);
  return EqualsNoCase(name, "FILE_ID.DIZ") || EqualsNoCase(name, "DESC.SDI");
}

#ifdef QV_HAVE_LIBARCHIVE

namespace {

using Clock = std::chrono::steady_clock;

// The archive as libarchive reads it: the byte range of data, read in small
// blocks so that the bounds are looked at often, whatever a format's
// decompressor makes of each block.
class ArchiveSource {
 public:
  // The range starts at data's position at this moment, and the time allowed starts running here
  // too.
  ArchiveSource(BufFile& data, uint64_t length, const DizLimits& limits)
      : data_(data), start_(data.Position()), length_(static_cast<int64_t>(length)),
        limits_(limits), deadline_(Clock::now() + limits.time) {}

  // Puts data back where the caller had it, on success and failure alike.
  ~ArchiveSource() { data_.Seek(start_, SeekOrigin::kStart); }

  // read_ counts bytes delivered, not the position reached, so an archive that makes the reader
  // seek back and read the same part again still uses up its allowance.
  bool OutOfBounds() const { return read_ >= limits_.archiveBytes || Clock::now() > deadline_; }

  la_ssize_t Read(const void** block) {
    *block = block_;
    if (OutOfBounds()) return -1;
    const int64_t left = std::min(length_ - position_, limits_.archiveBytes - read_);
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, sizeof block_));
    // The allowance is not used up at this point, so 0 means the end of the range, which
    // libarchive takes as the end of the file.
    if (want == 0) return 0;
    const size_t got = data_.Read(block_, want);
    if (got == 0 && data_.ReadFailed()) return -1;
    position_ += static_cast<int64_t>(got);
    read_ += static_cast<int64_t>(got);
    return static_cast<la_ssize_t>(got);
  }

  // Offsets are relative to the range, not to the file: with start_ 100 and length_ 50, an offset
  // of -22 from SEEK_END gives target 28, and data_ goes to 128.
  la_int64_t Seek(la_int64_t offset, int whence) {
    int64_t target = offset;
    if (whence == SEEK_CUR) target += position_;
    if (whence == SEEK_END) target += length_;
    if (target < 0 || target > length_ || OutOfBounds()) return ARCHIVE_FATAL;
    data_.Seek(start_ + target, SeekOrigin::kStart);
    position_ = target;
    return target;
  }

  la_int64_t Skip(la_int64_t request) {
    const int64_t skipped = std::min<int64_t>(request, length_ - position_);
    // Skipping 0 bytes is no error to libarchive: it reads on through the bytes instead, and Read
    // then reports a limit that was passed.
    if (skipped <= 0 || Seek(skipped, SEEK_CUR) < 0) return 0;
    return skipped;
  }

 private:
  BufFile& data_;
  const int64_t start_;
  const int64_t length_;
  const DizLimits limits_;
  const Clock::time_point deadline_;
  int64_t position_ = 0;
  int64_t read_ = 0;
  char block_[4096];
};

la_ssize_t ReadCallback(archive*, void* source, const void** block) {
  return static_cast<ArchiveSource*>(source)->Read(block);
}
la_int64_t SeekCallback(archive*, void* source, la_int64_t offset, int whence) {
  return static_cast<ArchiveSource*>(source)->Seek(offset, whence);
}
la_int64_t SkipCallback(archive*, void* source, la_int64_t request) {
  return static_cast<ArchiveSource*>(source)->Skip(request);
}

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

// The formats description files come in, each read by libarchive itself.
// No filter is enabled: some would run an outside program on the data, and
// formats such as mtree would open files the archive names.
ArchiveReader NewReader() {
  ArchiveReader reader(archive_read_new());
  if (!reader) return reader;
  archive* a = reader.get();
  for (int (*format)(archive*) :
       {archive_read_support_format_zip, archive_read_support_format_7zip,
        archive_read_support_format_rar, archive_read_support_format_rar5,
        archive_read_support_format_lha, archive_read_support_format_cab,
        archive_read_support_format_tar})
    if (format(a) != ARCHIVE_OK) return nullptr;
  return reader;
}

// The text of the current entry, or none when it is encrypted, cannot be unpacked or runs into the
// byte or time limit. Reaching memberBytes is no failure.
std::optional<std::string> ReadMember(archive* a, archive_entry* entry, const DizLimits& limits,
                                      const ArchiveSource& source) {
  if (archive_entry_is_encrypted(entry)) return std::nullopt;
  std::string text;
  char chunk[4096];
  while (text.size() < limits.memberBytes && !source.OutOfBounds()) {
    // Keeps the text from growing past the bound: with memberBytes 5000 the first request is for
    // 4096 bytes and the second for at most 904.
    const size_t want = std::min(sizeof chunk, limits.memberBytes - text.size());
    const la_ssize_t got = archive_read_data(a, chunk, want);
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(chunk, static_cast<size_t>(got));
  }
  // A description longer than the bound is taken as far as it was read.
  return source.OutOfBounds() ? std::nullopt : std::optional<std::string>(text);
}

struct DescriptionText {
  std::string member;
  std::string text;
};

// The first member with a fitting name decides: when it cannot be read, later ones are not tried.
std::optional<DescriptionText> FindDescriptionText(archive* a, const DizLimits& limits,
                                                   const ArchiveSource& source) {
  archive_entry* entry = nullptr;
  // Every entry counts towards limits.members, whatever its name or type, so an archive of
  // countless small entries ends the search too.
  for (size_t n = 0; n < limits.members && !source.OutOfBounds(); ++n) {
    const int status = archive_read_next_header(a, &entry);
    // The end of the archive also leaves here; a warning still comes with a usable entry.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return std::nullopt;
    const char* name = archive_entry_pathname(entry);
    if (archive_entry_filetype(entry) != AE_IFREG || !name || !IsDescriptionMemberName(name))
      continue;
    std::optional<std::string> text = ReadMember(a, entry, limits, source);
    if (!text) return std::nullopt;
    return DescriptionText{name, std::move(*text)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ArchiveDescription> ReadArchiveDescription(BufFile& data, uint64_t length,
                                                         const DizLimits& limits) {
  if (!data.IsOpen() || length == 0) return std::nullopt;
  // Declared before reader so that it is destroyed after it: libarchive holds a pointer to source
  // until the reader is freed.
  ArchiveSource source(data, length, limits);
  ArchiveReader reader = NewReader();
  if (!reader) return std::nullopt;
  archive* a = reader.get();
  archive_read_set_callback_data(a, &source);
  archive_read_set_read_callback(a, ReadCallback);
  // Formats such as zip and 7-Zip keep their directory at or near the end, so their readers need
  // to seek.
  archive_read_set_seek_callback(a, SeekCallback);
  archive_read_set_skip_callback(a, SkipCallback);
  if (archive_read_open1(a) != ARCHIVE_OK) return std::nullopt;
  const std::optional<DescriptionText> found = FindDescriptionText(a, limits, source);
  if (!found) return std::nullopt;
  std::optional<ArchiveDescription> description = DescriptionFromDiz(found->text);
  if (description) description->member = found->member;
  return description;
}

#else

std::optional<ArchiveDescription> ReadArchiveDescription(BufFile&, uint64_t, const DizLimits&) {
  return std::nullopt;
}

#endif

// An empty file has length 0 and gives none in the overload called below.
std::optional<ArchiveDescription> ReadArchiveDescription(Env& env, const std::string& path,
                                                         const DizLimits& limits) {
  BufFile file = BufFile::Open(env, path, OpenMode::kRead);
  if (!file.IsOpen() || !file.handle()->IsRegularFile()) return std::nullopt;
  const int64_t size = file.Size();
  return ReadArchiveDescription(file, static_cast<uint64_t>(size), limits);
}

}  // namespace qv
