#include "core/buf_file.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "core/text.h"
#include "platform/memory_file.h"

namespace qv {

BufFile BufFile::Open(Env& env, const std::string& path, OpenMode mode) {
  OpenResult r = env.Open(path, mode);
  if (!r.ok()) {
    BufFile absent;
    absent.status_ = r.status;
    absent.error_ = r.error;
    return absent;
  }
  return BufFile(std::move(r.file));
}

BufFile BufFile::FromBytes(std::string bytes) { return BufFile(OpenMemoryFile(std::move(bytes))); }

BufFile::BufFile(std::unique_ptr<FileHandle> file) : file_(std::move(file)) {
  if (file_) status_ = OpenStatus::kOk;
}

void BufFile::Close() {
  file_.reset();
  buffer_.reset();
  readIndex_ = fill_ = 0;
}

int64_t BufFile::Position() {
  if (!file_) return 0;
  const int64_t p = file_->Position();
  return p < 0 ? 0 : p;
}

int64_t BufFile::Seek(int64_t offset, SeekOrigin origin) {
  const bool known =
      origin == SeekOrigin::kStart || origin == SeekOrigin::kCurrent || origin == SeekOrigin::kEnd;
  if (!file_ || !known) return 0;
  readIndex_ = fill_ = 0;
  const int64_t p = file_->Seek(offset, origin);
  return p < 0 ? 0 : p;
}

int64_t BufFile::Size() {
  if (!file_) return 0;
  const int64_t s = file_->Size();
  return s < 0 ? 0 : s;
}

bool BufFile::Fill() {
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  const int64_t n = file_->Read(buffer_.get(), kBufferSize);
  if (n < 0) readFailed_ = true;
  if (n <= 0) {
    readIndex_ = fill_ = 0;
    return false;
  }
  readIndex_ = 0;
  fill_ = static_cast<size_t>(n);
  return true;
}

size_t BufFile::Read(void* destination, size_t count) {
  if (!file_ || count == 0) return 0;
  char* out = static_cast<char*>(destination);
  const size_t buffered = fill_ - readIndex_;
  if (buffered >= count) {
    std::memcpy(out, buffer_.get() + readIndex_, count);
    readIndex_ += count;
    return count;
  }
  if (buffered) std::memcpy(out, buffer_.get() + readIndex_, buffered);
  readIndex_ = fill_ = 0;
  size_t done = buffered;
  while (done < count) {
    const int64_t n = file_->Read(out + done, count - done);
    if (n < 0) readFailed_ = true;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t BufFile::Write(const void* source, size_t count) {
  if (!file_) return 0;
  if (count == 0) return 0;
  const int64_t n = file_->Write(source, count);
  const size_t written = n < 0 ? 0 : static_cast<size_t>(n);
  if (written != count) writeFailed_ = true;
  return written;
}

std::optional<std::string> BufFile::ReadLine(size_t maxLength) {
  if (!file_) return std::nullopt;
  std::string line;
  bool sawAny = false;
  // A line feed or the end of the file ends the line; a piece cut at
  // maxLength keeps its carriage returns.
  bool lineEnded = false;
  while (line.size() < maxLength) {
    if (readIndex_ >= fill_ && !Fill()) {
      lineEnded = true;
      break;
    }
    const char c = buffer_[readIndex_++];
    sawAny = true;
    if (c == '\n') {
      lineEnded = true;
      break;
    }
    line += c;
  }
  if (!sawAny) return std::nullopt;
  if (lineEnded)
    while (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<BufFile::WholeLine> BufFile::ReadWholeLine(size_t maxLength) {
  if (!file_) return std::nullopt;
  WholeLine line;
  bool sawAny = false;
  // Carriage returns are held back until a later byte shows they are inside
  // the line; those right before its end belong to the line end.
  size_t heldReturns = 0;
  auto add = [&](char c, size_t count) {
    if (line.text.size() + count > maxLength) {
      line.tooLong = true;
      count = line.text.size() < maxLength ? maxLength - line.text.size() : 0;
    }
    line.text.append(count, c);
  };
  while (true) {
    if (readIndex_ >= fill_ && !Fill()) break;
    const char c = buffer_[readIndex_++];
    sawAny = true;
    if (c == '\n') break;
    if (c == '\r') {
      ++heldReturns;
      continue;
    }
    if (heldReturns) add('\r', std::exchange(heldReturns, 0));
    add(c, 1);
  }
  if (!sawAny) return std::nullopt;
  return line;
}

size_t BufFile::Print(const char* format, ...) {
  if (!file_) return 0;
  va_list args;
  va_start(args, format);
  const std::string text = FormatList(format, args);
  va_end(args);
  return Write(text);
}

bool BufFile::Sync() { return file_ && file_->Sync(); }

}  // namespace qv
