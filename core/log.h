// The run's log and its status text. A log line carries a time stamp and goes
// to the log file (CR LF) and the console (LF), unless the run is quiet;
// without a log file configured nothing is shown at all, while a log file
// that could not be opened leaves every line on the console. An error (a
// command that could not be carried out) goes to the log file and to the
// errors stream, with or without a log, quiet or not. A console that cannot
// be written (a closed pipe) loses its copy of the line, never the run.
// Status lines collect the text of the sysop's status mail. A message is
// always one line: a CR or LF inside it is written as a blank, any other
// control byte as '?'.
#pragma once

#include <cstdio>
#include <string>

#include "core/buf_file.h"
#include "platform/env.h"

namespace qv {

inline constexpr size_t kMaxLogMessage = 119;

// "%02d.%02d.%02d %02d.%02d": day, month, two-digit year, hour, minute.
std::string LogStamp(int64_t clockValue);

class Log {
 public:
  // console receives the echo of every line, errors the errors; tests hand in
  // files of their own.
  explicit Log(Env& env, std::FILE* console = stdout, std::FILE* errors = nullptr)
      : env_(env), console_(console), errors_(errors) {}

  // Log lines are no longer echoed on the console; errors still are shown.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

  // Opens path for appending (created when missing), repeating the open for a
  // bounded time while another program holds it. False when it cannot be had:
  // openFailure() then says why, and lines still reach the console.
  bool Open(const std::string& path);
  const std::string& openFailure() const { return openFailure_; }
  void Close() {
    stream_.Close();
    consoleOnly_ = false;
  }
  bool IsOpen() const { return stream_.IsOpen(); }

  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same for a text that is already formatted.
  void Line(const std::string& message);
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ErrorLine(const std::string& message);

 private:
  void WriteToLog(const std::string& message);

  Env& env_;
  std::FILE* console_;
  std::FILE* errors_;
  bool quiet_ = false;
  BufFile stream_;
  bool consoleOnly_ = false;
  std::string openFailure_;
};

// The text of the status mail; lines end in CR LF, the first one brings the
// header "QUARVELT Status Mail:" and an empty line.
class StatusText {
 public:
  // Kept within what the status mail ever needs; lines past it are dropped
  // whole, so the mail never ends in half a line. The last kSummaryReserve
  // bytes are kept for the counter summary and the tear line, so a run with
  // very many per-file lines still reports its counts.
  static constexpr size_t kCapacity = 30000 - 1;
  static constexpr size_t kSummaryReserve = 1024;

  // From here on lines may use the reserve.
  void BeginSummary() { summary_ = true; }

  void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AddLine(const std::string& message);
  // Raw text appended without the header logic (the tear line).
  void Append(const std::string& raw);
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  void Clear() {
    text_.clear();
    summary_ = false;
  }

 private:
  std::string text_;
  bool summary_ = false;
};

}  // namespace qv
