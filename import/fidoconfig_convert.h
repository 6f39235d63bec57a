// Turns what a fidoconfig setup says about the node's file echoes into the
// configuration records of Quarvelt, noting every setting that has no
// counterpart there and every one that had to be changed or made up.
#pragma once

#include <string>

#include "core/config.h"
#include "import/fidoconfig_node.h"
#include "import/import_notes.h"
#include "import/password_maker.h"

namespace qv {

// path names the setup in notes about no line in particular. False when
// something keeps the records from being a configuration (errors noted).
[[nodiscard]] bool ConvertFidoNode(const FidoNode& node, const std::string& path,
                                   const PasswordMaker& makePassword, Config& config,
                                   ImportNotes& notes);

}  // namespace qv
