// The variables of a fidoconfig file: those of set lines, the few the
// library defines itself, and, for any other name, the environment. Names
// are compared without regard to letter case; a set line with an empty
// value takes its variable away, as the library has it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "import/fidoconfig_files.h"

namespace qv {

// What the library's module variable says when the file-echo processor
// reads the files: "if [module]==htick" lines are meant for it.
inline constexpr const char* kFileEchoModule = "htick";

class FidoVariables {
 public:
  // The library's own variables: OS, module (unless the environment has
  // one), configdir, and the escapes [[], [`], ["], ['] and [#].
  FidoVariables(FidoconfigFiles& files, const std::string& configPath);

  std::optional<std::string> Get(const std::string& name) const;
  // An empty value takes the variable away.
  void Set(const std::string& name, const std::string& value);
  // The escape variable of a new comment character replaces the old one's.
  void ChangeCommentChar(char from, char to);

  enum class ExpandStatus { kExpanded, kUndefined, kCommand, kTooLong };
  struct Expansion {
    ExpandStatus status = ExpandStatus::kExpanded;
    std::string text;
    std::string name;  // the variable not defined, or the command not run
  };
  // Puts each [NAME] by its value; a '[' without a ']' stays as it is. The
  // library would run a command written in backquotes; the import never runs
  // one and says so. Texts growing past limit are refused.
  Expansion Expand(const std::string& text, size_t limit) const;

 private:
  FidoconfigFiles& files_;
  // By the name in lower case.
  std::map<std::string, std::string> set_;
};

}  // namespace qv
