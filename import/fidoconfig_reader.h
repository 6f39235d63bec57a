// Reads a fidoconfig setup (the file and what it includes) into what it
// says about the node's file echoes, the way the Husky configuration library
// reads it for a file-echo processor.
#pragma once

#include <string>

#include "import/fidoconfig_files.h"
#include "import/fidoconfig_node.h"
#include "import/import_notes.h"

namespace qv {

// Errors (what the library refuses, what the import cannot read as it
// does) go to notes; node then holds what was read up to them. Keywords and
// options it does not model land in node.unread and the areas' unread.
[[nodiscard]] bool ReadFidoconfig(FidoconfigFiles& files, const std::string& path, FidoNode& node,
                                  ImportNotes& notes);

}  // namespace qv
