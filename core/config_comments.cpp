#include "core/config_comments.h"

#include "core/text.h"
#include "platform/wildcard.h"

namespace qv {

bool IsCommentLine(std::string_view line) {
  const size_t first = line.find_first_not_of(kConfigSeparators);
  return first != std::string_view::npos && line[first] == '#';
}

std::string SettingKey(std::string_view keyword, std::optional<size_t> index) {
  std::string key = FoldedCase(keyword);
  if (index) key += " " + std::to_string(*index);
  return key;
}

std::string GroupKey(std::string_view name) { return "group " + FoldedCase(name); }

void ConfigComments::Add(std::string_view key, std::vector<std::string> lines) {
  if (lines.empty()) return;
  for (Block& block : settings)
    if (block.key == key) {
      block.lines.insert(block.lines.end(), lines.begin(), lines.end());
      return;
    }
  settings.push_back(Block{std::string(key), std::move(lines)});
}

const std::vector<std::string>* ConfigComments::Find(std::string_view key) const {
  for (const Block& block : settings)
    if (block.key == key) return &block.lines;
  return nullptr;
}

}  // namespace qv
