// "quarvelt import-fidoconfig FILE [-o OUT]": reads the fidoconfig setup of
// a Husky node and writes its file echoes as a Quarvelt configuration, to
// standard output or to the new file OUT (mode 0600: it holds passwords).
// Standard error gets one line for each setting not imported or changed.
// It needs no configuration of Quarvelt and takes no node's lock: it writes
// nothing of a node, only its output, and never over an existing file.
#pragma once

#include <cstdio>

#include "platform/env.h"

namespace qv {

inline constexpr const char* kImportWord = "import-fidoconfig";

// Exit codes besides those of every run (wrong words 64, a setup that
// cannot be imported 78): an output file that cannot be made, standard
// output that cannot be written (sysexits).
inline constexpr int kImportCantCreateExit = 73;
inline constexpr int kImportWriteExit = 74;

// Whether the first word is the import's: the words after it are its own.
bool IsImportRequest(int argc, const char* const* argv);

int ImportFidoconfigCommand(Env& env, int argc, const char* const* argv, std::FILE* out,
                            std::FILE* errors);

}  // namespace qv
