// What the keyword readers of fidoconfig lines share while a setup is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/fidoconfig_node.h"
#include "import/fidoconfig_values.h"
#include "import/import_notes.h"

namespace qv {

// One line of a ReadOnly or WriteOnly keyword: the links matching the
// address mask lose a right in the areas matching the area mask (a mask
// starting with '!' gives it back instead).
struct FidoPermission {
  std::string addressMask;
  std::string areaMask;
};

struct FidoReadState {
  FidoNode& node;
  ImportNotes& notes;
  SourcePlace place;    // of the line being read
  std::string keyword;  // as the line spells it
  // Between "LinkDefaults begin" and "end" (or the next Link), link keywords
  // set what every later link starts from.
  bool describingDefaults = false;
  std::optional<FidoLink> linkDefaults;
  FidoFileArea fileAreaDefaults;
  std::vector<FidoPermission> readOnly;
  std::vector<FidoPermission> writeOnly;

  void Error(const std::string& text) { notes.Error(place, keyword + ": " + text); }
};

// Each reads the rest of a line (after its keyword, given in lower case) and
// notes its errors; false when the keyword is none of its kind.
bool ReadLinkKeyword(FidoReadState& state, const std::string& keyword, std::string_view rest);
bool ReadAreaKeyword(FidoReadState& state, const std::string& keyword, std::string_view rest);

// Gives the links of the areas the rights ReadOnly and WriteOnly take away
// or give back, once every area is read.
void ApplyPermissions(FidoReadState& state);

}  // namespace qv
