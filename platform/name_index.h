// The case-blind lookup of names in directories a run stores many files
// into. Each directory is read once, on its first lookup; the names the run
// stores are added as it goes, so every later lookup is one map search
// instead of a scan of the whole directory. A name the index holds is
// checked against the directory before it is given out, so a file removed
// meanwhile is never named.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/env.h"

namespace qv {

class DirectoryNameIndex {
 public:
  explicit DirectoryNameIndex(Env& env) : env_(env) {}

  // As FindNameNoCase: the exact name when it exists, else an existing entry
  // of dir that equals name without regard to letter case, else none.
  std::optional<std::string> Find(const std::string& dir, const std::string& name);
  // As ExistingPathNoCase.
  std::string ExistingPath(const std::string& dir, const std::string& name);
  // name now exists in dir (the run has just stored it there).
  void Added(const std::string& dir, const std::string& name);

 private:
  using Names = std::map<std::string, std::string>;  // folded name -> name
  Names& NamesOf(const std::string& dir);

  Env& env_;
  std::map<std::string, Names> dirs_;
};

}  // namespace qv
