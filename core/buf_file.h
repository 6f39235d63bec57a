// Buffered file stream: reads through a 1024-byte buffer, writes straight to
// the file. A default-constructed or failed stream is "absent": every
// operation on it does nothing and reports 0 or none, so callers may use the
// result of a failed open without checking it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace qv {

class BufFile {
 public:
  static constexpr size_t kBufferSize = 1024;

  BufFile() = default;
  BufFile(BufFile&&) noexcept = default;
  BufFile& operator=(BufFile&&) noexcept = default;

  // Opens path; on failure the stream is absent and status() tells why
  // (kHeld for a file another program holds).
  static BufFile Open(Env& env, const std::string& path, OpenMode mode);
  // A stream over bytes held in memory, for parsers handed a file's
  // contents rather than its name.
  static BufFile FromBytes(std::string bytes);
  // Takes over an already open file.
  explicit BufFile(std::unique_ptr<FileHandle> file);

  bool IsOpen() const { return file_ != nullptr; }
  OpenStatus status() const { return status_; }
  int error() const { return error_; }
  void Close();

  // Position of the underlying file (after buffered data); 0 when absent.
  int64_t Position();
  // kCurrent is the position of the underlying file. Empties the buffer. The
  // new position, or 0 when absent or for an origin outside the three.
  int64_t Seek(int64_t offset, SeekOrigin origin);
  // Size of the file; 0 when absent.
  int64_t Size();

  size_t Read(void* destination, size_t count);
  size_t Write(const void* source, size_t count);
  size_t Write(std::string_view text) { return Write(text.data(), text.size()); }
  // A line of at most maxLength bytes (without its line feed); a longer line
  // comes in pieces. The line feed and every carriage return right before it
  // are removed; the end of the file ends a last line the same way. None at
  // the end of the file.
  std::optional<std::string> ReadLine(size_t maxLength);
  // A whole line, as ReadLine gives it, when it holds at most maxLength
  // bytes without its line end. A longer one is read to its end all the
  // same, so the next call starts on the next line, and comes back marked
  // tooLong with its first maxLength bytes. None at the end of the file.
  struct WholeLine {
    std::string text;
    bool tooLong = false;
  };
  std::optional<WholeLine> ReadWholeLine(size_t maxLength);
  // printf to the file; the formatted text is written whole.
  size_t Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // True once any write delivered fewer bytes than asked.
  bool WriteFailed() const { return writeFailed_; }
  // True once a read met an error: what ended there was no end of file.
  bool ReadFailed() const { return readFailed_; }
  [[nodiscard]] bool Sync();
  // The open file, for the platform's copy paths; null when absent. The
  // buffer must be empty (after Seek) when the handle is used directly.
  FileHandle* handle() { return file_.get(); }

 private:
  bool Fill();

  std::unique_ptr<FileHandle> file_;
  OpenStatus status_ = OpenStatus::kFailed;
  int error_ = 0;
  bool writeFailed_ = false;
  bool readFailed_ = false;
  size_t readIndex_ = 0;
  size_t fill_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace qv
