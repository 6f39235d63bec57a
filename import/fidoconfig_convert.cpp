/*
 * Empties the caller's configuration, fills it in a fixed order of steps sharing one ConvertState,
 * and judges success by the errors noted meanwhile.
 */
#include "import/fidoconfig_convert.h"

#include "import/convert_state.h"

namespace qv {

bool ConvertFidoNode(const FidoNode& node, const std::string& path,
                     const PasswordMaker& makePassword, Config& config, ImportNotes& notes) {
  config = Config{};
  const int errorsBefore = notes.errors();
  ConvertState state{node, SourcePlace{path, 0}, makePassword, config, notes, {}, {}, {}, {}, {}};
  for (const FidoUnread& unread : node.unread) notes.NotImported(unread.place, unread.keyword);
  ConvertSettings(state);
  ConvertLinks(state);
  ConvertAreas(state);
  ConvertFileBoxes(state);
  // Errors already in notes before the call do not count here.
  return notes.errors() == errorsBefore;
}

}  // namespace qv
