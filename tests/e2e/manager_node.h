// A node for runs of the manager commands with the real program: linked
// systems of every kind (a point, an inactive one, one with default link
// flags), areas in two groups (one area named like a group), a nodelist, and
// a command file run against it. The configuration is written by hand, not
// in the program's own layout (no padding, another order), so any rewrite
// shows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {

struct ManagerRun {
  std::string out;               // the console
  std::string err;               // standard error: what could not be carried out
  int exitCode = 0;
  std::vector<std::string> log;  // log messages without time stamps
  std::string config;            // the configuration after the run
};

class ManagerNode {
 public:
  ManagerNode();

  const TempDir& dir() const { return dir_; }
  // The configuration as written before any run.
  const std::string& original() const { return original_; }
  // The same configuration in the program's own layout, as a rewrite
  // without changes leaves it.
  std::string Rewritten();

  // Writes commands as the command file and runs "@file" on a fresh copy of
  // the original configuration.
  ManagerRun Run(const std::string& commands);
  // The lines of the configuration with the node's directory as '@'.
  std::string Rooted(std::string text) const;

 private:
  TempDir dir_;
  std::string original_;
  std::string rewritten_;
};

}  // namespace qv::test
