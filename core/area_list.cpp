#include "core/area_list.h"

#include <vector>

#include "core/buf_file.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

bool ListIsCurrent(Env& env, const std::string& listPath, const std::string& configPath) {
  const auto list = env.Stat(listPath);
  if (!list) return false;
  const auto config = env.Stat(configPath);
  // Times have whole seconds: a configuration written in the same second as
  // the list may be the newer one, so only a strictly older one counts.
  return config && config->modified < list->modified;
}

struct Template {
  AreaListResult failure = AreaListResult::kWritten;  // kWritten: read whole
  std::vector<std::string> lines;
};

Template ReadTemplate(Env& env, const std::string& path) {
  Template read;
  BufFile file = BufFile::Open(env, path, OpenMode::kReadFollowingLinks);
  if (!file.IsOpen()) {
    read.failure = file.status() == OpenStatus::kMissing ? AreaListResult::kNoTemplate
                                                         : AreaListResult::kTemplateUnreadable;
    return read;
  }
  while (read.lines.size() < kMaxTemplateLines) {
    auto line = file.ReadLine(kMaxTemplateLine);
    if (!line) break;
    read.lines.push_back(std::move(*line));
  }
  // Lines lost to a read error would leave every area's entry short.
  if (file.ReadFailed()) read.failure = AreaListResult::kTemplateUnreadable;
  return read;
}

void AddCode(std::string& out, char code, const Area& area) {
  switch (code) {
    case 't': case 'T': out += area.tag; break;
    case 'd': case 'D': out += area.description; break;
    case 'p': case 'P': out += area.path.value_or(""); break;
    case 'b': case 'B':
      if (area.barricade) out += "  FileBarricade " + *area.barricade + "\r\n";
      break;
    default: out += code;
  }
}

}  // namespace

std::string ExpandTemplateLine(std::string_view line, const Area& area) {
  std::string out;
  for (size_t i = 0; i < line.size() && out.size() < kMaxAreaListLine; ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (++i == line.size()) break;
    AddCode(out, line[i], area);
  }
  if (out.size() > kMaxAreaListLine) out.resize(kMaxAreaListLine);
  return out;
}

AreaListResult AreaListText(Env& env, const Config& config, std::string& text) {
  if (config.areaFile.empty() || config.areaTemplate.empty()) return AreaListResult::kNotConfigured;
  const Template read = ReadTemplate(env, config.areaTemplate);
  if (read.failure != AreaListResult::kWritten) return read.failure;
  text.clear();
  for (const auto& area : config.areas) {
    if ((area->options & kAreaHidden) || area->passThrough()) continue;
    for (const std::string& line : read.lines) text += ExpandTemplateLine(line, *area) + "\r\n";
  }
  return AreaListResult::kWritten;
}

AreaListResult GenerateAreaList(Env& env, const Config& config, const std::string& configPath) {
  if (config.areaFile.empty() || config.areaTemplate.empty()) return AreaListResult::kNotConfigured;
  if (ListIsCurrent(env, config.areaFile, configPath)) return AreaListResult::kUpToDate;
  std::string text;
  const AreaListResult made = AreaListText(env, config, text);
  if (made != AreaListResult::kWritten) return made;
  return ReplaceFileAtomically(env, config.areaFile, text) ? AreaListResult::kWritten
                                                            : AreaListResult::kWriteFailed;
}

}  // namespace qv
