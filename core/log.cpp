#include "core/log.h"

#include <cstdarg>

#include "platform/clock.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

std::string FormatV(const char* format, va_list args) {
  char buffer[1024];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return {};
  return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                      : sizeof buffer - 1);
}

}  // namespace

std::string LogStamp(int64_t clockValue) {
  const LocalTime t = BreakDownClock(clockValue);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d %02d.%02d", t.day, t.month, t.year % 100,
                t.hour, t.minute);
  return buffer;
}

bool Log::Open(const std::string& path) {
  OpenResult r = OpenRetrying(env_, path, OpenMode::kWriteAppend);
  if (!r.ok()) return false;
  stream_ = BufFile(std::move(r.file));
  return true;
}

void Log::Message(const char* format, ...) {
  if (!IsOpen()) return;
  va_list args;
  va_start(args, format);
  const std::string message = FormatV(format, args);
  va_end(args);
  Line(message);
}

void Log::Line(const std::string& text) {
  if (!IsOpen()) return;
  const std::string message = text.substr(0, kMaxLogMessage);
  stream_.Write(LogStamp(env_.Now()) + " " + message + "\r\n");
  if (console_) {
    std::fwrite(message.data(), 1, message.size(), console_);
    std::fputc('\n', console_);
    std::fflush(console_);
  }
}

void StatusText::Add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatV(format, args);
  va_end(args);
  AddLine(message);
}

void StatusText::AddLine(const std::string& message) {
  std::string piece;
  if (text_.empty()) piece = "QUARVELT Status Mail:\r\n\r\n";
  piece += message;
  piece += "\r\n";
  if (text_.size() + piece.size() > kCapacity) return;
  text_ += piece;
}

void StatusText::Append(const std::string& raw) { text_ += raw; }

}  // namespace qv
