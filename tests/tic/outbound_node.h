// A node laid out in a temp directory for the sending tests: a mailer
// outbound under mail/, the hold directory, the netmail area, a log whose
// messages the test can read back, and a fake env (fixed clock, held files,
// sleeps that only count).
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "core/run_context.h"
#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "tic/outbound/outbound_session.h"

namespace qv::test {

struct OutboundNode {
  OutboundNode() : run(env, nullptr) {
    env.SetNow(ClockFromLocal({1999, 12, 31, 23, 59, 0}));
    dir.MakeDir("hold");
    dir.MakeDir("netmail");
    dir.MakeDir("mail");
    Config& c = run.config;
    c.address = {2, 240, 1, 0};
    c.holdDir = dir / "hold/";
    c.netmail = dir / "netmail/";
    c.mailerBase = dir / "mail/";
    c.outboundName = "outbound";
    run.log.Open(dir / "quarvelt.log");
  }

  User& AddUser(const NodeAddress& address, uint16_t options = 0) {
    User user;
    user.name = "Remote Sysop";
    user.password = "SECRET";
    user.address = address;
    user.via = address;
    user.options = options;
    return run.config.AddUser(std::move(user));
  }

  // The log's messages without their time stamps.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = dir.Exists("quarvelt.log") ? dir.Read("quarvelt.log") : "";
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start + 15, end - start - 15));
    return lines;
  }

  // Writes what the run's batch holds and lets go of its flags, as the end
  // of an action does.
  BatchCommit Commit() { return CommitBatch(run, out); }

  std::string Outbound(const std::string& name) const { return dir / ("mail/outbound/" + name); }

  TempDir dir;
  FakeEnv env;
  RunContext run;
  OutboundSession out;
};

}  // namespace qv::test
