// The area list file a BBS reads: the template's lines repeated for every
// listed area, with the area's tag, description, path and barricade filled in.
#pragma once

#include <string>
#include <string_view>

#include "core/config.h"
#include "platform/env.h"

namespace qv {

inline constexpr size_t kMaxTemplateLines = 20;
inline constexpr size_t kMaxTemplateLine = 195;
inline constexpr size_t kMaxAreaListLine = 2000;

enum class AreaListResult {
  kNotConfigured,  // no AreaFile or no AreaTemplate
  kUpToDate,       // the list is newer than the configuration file
  kNoTemplate,     // there is no template; the old list stays
  kTemplateUnreadable,  // the template is there but could not be read whole;
                        // the old list stays
  kWriteFailed,    // the new list could not be written; the old list stays
  kWritten,
};

// The text of the area list for config; kWritten when it is made (the file
// is not touched), else why not (kNotConfigured, kNoTemplate,
// kTemplateUnreadable).
AreaListResult AreaListText(Env& env, const Config& config, std::string& text);

// Regenerates config.areaFile from config.areaTemplate when the configuration
// file at configPath is not older than the list, or the list is missing.
AreaListResult GenerateAreaList(Env& env, const Config& config, const std::string& configPath);

// One template line with the codes %t %d %p %b (either case) expanded for
// area, cut to kMaxAreaListLine characters.
std::string ExpandTemplateLine(std::string_view line, const Area& area);

}  // namespace qv
