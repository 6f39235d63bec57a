// Turns what a fidoconfig setup says about the node's file echoes into the
// configuration records of Quarvelt, noting every setting that has no
// counterpart there and every one that had to be changed or made up.
#pragma once

#include <functional>
#include <string>

#include "core/config.h"
#include "import/fidoconfig_node.h"
#include "import/import_notes.h"

namespace qv {

// A new password for a link that has no TIC password Quarvelt could use
// (Quarvelt takes no control file without one).
using PasswordMaker = std::function<std::string()>;

// path names the setup in notes about no line in particular. False when
// something keeps the records from being a configuration (errors noted).
[[nodiscard]] bool ConvertFidoNode(const FidoNode& node, const std::string& path,
                                   const PasswordMaker& makePassword, Config& config,
                                   ImportNotes& notes);

}  // namespace qv
