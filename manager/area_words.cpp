#include "manager/area_words.h"

namespace qv {

std::optional<std::vector<Area*>> AreasOfWord(const Config& config, std::string_view word) {
  if (const Group* group = config.FindGroup(word)) {
    std::vector<Area*> areas;
    for (const auto& area : config.areas)
      if (area->group == group->number) areas.push_back(area.get());
    return areas;
  }
  if (Area* area = config.FindArea(word)) return std::vector<Area*>{area};
  return std::nullopt;
}

}  // namespace qv
