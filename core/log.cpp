#include "core/log.h"

#include <cstdarg>

#include "core/text.h"
#include "platform/clock.h"
#include "platform/file_ops.h"

namespace qv {

std::string LogStamp(int64_t clockValue) {
  const LocalTime t = BreakDownClock(clockValue);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d %02d.%02d", t.day, t.month, t.year % 100,
                t.hour, t.minute);
  return buffer;
}

bool Log::Open(const std::string& path) {
  OpenResult r = OpenRetrying(env_, path, OpenMode::kAppendFollowingLinks);
  if (!r.ok()) {
    openFailure_ = OpenFailureText(r.status, r.error);
    consoleOnly_ = true;
    return false;
  }
  stream_ = BufFile(std::move(r.file));
  consoleOnly_ = false;
  return true;
}

void Log::Message(const char* format, ...) {
  if (!IsOpen() && !consoleOnly_) return;
  va_list args;
  va_start(args, format);
  const std::string message = FormatList(format, args);
  va_end(args);
  Line(message);
}

namespace {

// Nobody may be reading any more (a pipe into head, a job without a
// terminal); the line is in the log all the same.
void Show(std::FILE* stream, const std::string& message) {
  if (!stream) return;
  std::fwrite(message.data(), 1, message.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
  std::clearerr(stream);
}

// Names and texts from outside end up in messages; a line end among them
// would start a line of its own, in the log and on the console, and other
// control bytes would reach the terminal.
std::string OneMessageLine(const std::string& text) {
  return ShownText(text.substr(0, kMaxLogMessage));
}

}  // namespace

void Log::WriteToLog(const std::string& message) {
  if (IsOpen()) stream_.Write(LogStamp(env_.Now()) + " " + message + "\r\n");
}

void Log::Line(const std::string& text) {
  if (!IsOpen() && !consoleOnly_) return;
  const std::string message = OneMessageLine(text);
  WriteToLog(message);
  if (!quiet_) Show(console_, message);
}

void Log::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatList(format, args);
  va_end(args);
  ErrorLine(message);
}

void Log::ErrorLine(const std::string& text) {
  const std::string message = OneMessageLine(text);
  WriteToLog(message);
  Show(errors_, message);
}

void StatusText::Add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatList(format, args);
  va_end(args);
  AddLine(message);
}

void StatusText::AddLine(const std::string& message) {
  std::string piece;
  if (text_.empty()) piece = "QUARVELT Status Mail:\r\n\r\n";
  // One line of the message: a line end from a name or text from outside
  // would start a line of its own there, a kludge line even, as would a ^A.
  piece += ShownText(message);
  piece += "\r\n";
  const size_t limit = summary_ ? kCapacity : kCapacity - kSummaryReserve;
  if (text_.size() + piece.size() > limit) return;
  text_ += piece;
}

void StatusText::Append(const std::string& raw) { text_ += raw; }

}  // namespace qv
