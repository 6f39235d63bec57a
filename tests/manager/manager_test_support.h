// A run for the interpreter tests: real files in a temp directory, a log
// whose lines can be read back without their time stamps, and a console
// captured in a file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/run_entry.h"
#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/robot_replies.h"
#include "support/temp_dir.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"

namespace qv::test {

// A linked system of that address, allowed the groups of that mask.
inline User UserAt(const NodeAddress& address, uint32_t groups = 0) {
  User user;
  user.address = address;
  user.groups = groups;
  return user;
}

class InterpreterRun {
 public:
  InterpreterRun()
      : console_(std::tmpfile()), errors_(std::tmpfile()), run(DefaultEnv(), console_, errors_) {
    run.log.Open(dir / "quarvelt.log");
  }
  ~InterpreterRun() {
    if (console_) std::fclose(console_);
    if (errors_) std::fclose(errors_);
  }
  InterpreterRun(const InterpreterRun&) = delete;
  InterpreterRun& operator=(const InterpreterRun&) = delete;

  // The log lines written so far, without their time stamps.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = dir.Exists("quarvelt.log") ? dir.Read("quarvelt.log") : "";
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      const std::string line = text.substr(start, end - start);
      lines.push_back(line.size() > 15 ? line.substr(15) : line);
      if (end == std::string::npos) break;
      start = end + 2;
    }
    return lines;
  }

  std::string Console() const { return ReadStream(console_); }
  // What went to standard error: the commands that could not be carried out.
  std::string Errors() const { return ReadStream(errors_); }

  TempDir dir;

 private:
  std::FILE* console_;
  std::FILE* errors_;

 public:
  RunContext run;
  OutboundSession out;
  AnnounceQueue announcements;
  RobotReplies replies;
  CommandOutputs outputs{out, announcements, replies, console_, errors_};
  RunEntry entry{console_, errors_, {}, 0};
};

}  // namespace qv::test
