// A node laid out in a temp directory for the tests of control files, dupe
// lists and FILES.BBS: inbound, hold, dupe and one area directory, a run
// context over a FakeEnv and a log file the tests can read back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv::test {

struct TicTestNode {
  TicTestNode() {
    for (const char* sub : {"in", "hold", "dupes", "area"}) dir.MakeDir(sub);
    run.config.inbound = dir / "in/";
    run.config.holdDir = dir / "hold/";
    run.config.dupeDir = dir / "dupes/";
    run.config.address = {2, 240, 100, 0};
    run.log.Open(dir / "run.log");
    area.tag = "NODEDIFF";
    area.path = dir / "area/";
    area.aka = {2, 240, 100, 0};
    area.dupeFile = "NODEDIFF.DUP";
  }

  ~TicTestNode() { std::fclose(console); }

  // Writes what the run's batch holds, as the end of an action does.
  BatchCommit Commit() { return CommitWrites(run.env, run.log, run.batch); }

  // The log's lines as echoed on the console (which a full disk does not
  // stop).
  std::vector<std::string> LogLines() const {
    std::fflush(console);
    std::rewind(console);
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(console)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    std::fseek(console, 0, SEEK_END);
    return lines;
  }

  TempDir dir;
  FakeEnv env;
  std::FILE* console = std::tmpfile();
  RunContext run{env, console};
  Area area;
};

}  // namespace qv::test
