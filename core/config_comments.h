// Comment lines of the configuration file: a line whose first non-blank
// character is '#'. Each comment belongs to the line below it, so a rewrite,
// which orders and lays out the lines anew, puts it back above that line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Whether line is a comment. No setting can start with '#': every keyword
// starts with a letter.
bool IsCommentLine(std::string_view line);

// The key of a line of global settings, the same for every spelling of its
// keyword; index tells apart the lines of a list (Origin, Nodelist, the
// MailerBase of another zone).
std::string SettingKey(std::string_view keyword, std::optional<size_t> index = std::nullopt);
// The key of the Group line of the group of that name.
std::string GroupKey(std::string_view name);

// The comments above the lines of global settings and Group lines, in the
// order the file gave them, and those after its last line. The comments
// above a User or Area line stay with that record.
struct ConfigComments {
  struct Block {
    std::string key;
    std::vector<std::string> lines;
  };
  std::vector<Block> settings;
  std::vector<std::string> trailing;

  void Add(std::string_view key, std::vector<std::string> lines);
  // None when the file had no comment above that line.
  const std::vector<std::string>* Find(std::string_view key) const;
  bool empty() const { return settings.empty() && trailing.empty(); }
};

}  // namespace qv
