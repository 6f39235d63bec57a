// What the parts of the conversion of a fidoconfig setup share.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "import/fidoconfig_node.h"
#include "import/import_notes.h"
#include "import/password_maker.h"

namespace qv {

struct ConvertState {
  const FidoNode& node;
  const SourcePlace setup;  // the setup as a whole
  const PasswordMaker& makePassword;
  Config& config;
  ImportNotes& notes;
  // The user each fidoconfig link became; none for a link left out.
  std::vector<User*> userOfLink;
  // The Quarvelt group of each fidoconfig group, and of areas without one.
  std::vector<std::pair<std::string, std::string>> groupNames;
  std::string ungroupedName;
  // The tags and dupe list names the areas have so far, in lower case.
  std::set<std::string> tags;
  std::set<std::string> dupeFiles;

  // A directory as a setting of Quarvelt holds it; none (with an error)
  // for one it cannot hold.
  std::optional<std::string> Directory(const FidoSetting& setting, const std::string& keyword);
};

// The parts, in this order: the node's settings, its links, its areas and
// with them the groups and the links' group rights, then the fileboxes.
void ConvertSettings(ConvertState& state);
void ConvertLinks(ConvertState& state);
void ConvertAreas(ConvertState& state);
void ConvertFileBoxes(ConvertState& state);

// A directory beside the outbound (or the inbound) for a setting the setup
// has nothing for, noted as "WHAT DIR; make that directory".
std::string MadeUpDirectory(ConvertState& state, const std::string& name,
                            const std::string& keyword, const std::string& what);

}  // namespace qv
