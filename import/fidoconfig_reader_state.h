// What the keyword readers of fidoconfig lines share while a setup is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/fidoconfig_link_index.h"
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

// Bounds on what a setup may hold, far above any node's, so that no file
// makes the import run for hours: past one the reading stops with an error.
inline constexpr size_t kMaxFidoLinks = 5000;
inline constexpr size_t kMaxFidoFileAreas = 20000;
inline constexpr size_t kMaxFidoAreaLinks = 500000;   // links of all areas together
inline constexpr size_t kMaxFidoPermissions = 100;    // ReadOnly and WriteOnly lines
inline constexpr size_t kMaxFidoAddresses = 1000;
inline constexpr size_t kMaxFidoMaskWork = 5000000;   // links tried against link masks

struct FidoReadState {
  FidoReadState(FidoNode& read, ImportNotes& noted) : node(read), notes(noted) {}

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
  FidoLinkIndex linkIndex;
  size_t areaLinks = 0;
  size_t maskWork = 0;
  bool stopped = false;  // a bound was passed: nothing more is read

  void Error(const std::string& text) { notes.Error(place, keyword + ": " + text); }
  // Whether count may grow by one more; past limit the reading stops.
  bool Room(size_t count, size_t limit, const std::string& what) {
    if (count < limit) return true;
    Error("more than " + std::to_string(limit) + " " + what + "; nothing more is read");
    stopped = true;
    return false;
  }
};

// Each reads the rest of a line (after its keyword, given in lower case) and
// notes its errors; false when the keyword is none of its kind.
bool ReadLinkKeyword(FidoReadState& state, const std::string& keyword, std::string_view rest);
bool ReadAreaKeyword(FidoReadState& state, const std::string& keyword, std::string_view rest);

// What the link may do in the area as the area stands now.
void SetAccess(const FidoNode& node, const FidoFileArea& area, FidoAreaLink& areaLink);

// Gives the links of the areas the rights ReadOnly and WriteOnly take away
// or give back, once every area is read.
void ApplyPermissions(FidoReadState& state);

}  // namespace qv
