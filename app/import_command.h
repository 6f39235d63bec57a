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

// Exit codes besides 0 (sysexits): wrong words, a setup that cannot be
// imported, an output that cannot be written.
inline constexpr int kImportUsageExit = 64;
inline constexpr int kImportSetupExit = 78;
inline constexpr int kImportCantCreateExit = 73;
inline constexpr int kImportWriteExit = 74;

bool IsImportRequest(int argc, const char* const* argv, int firstWord);

int ImportFidoconfigCommand(Env& env, int argc, const char* const* argv, int firstWord,
                            std::FILE* out, std::FILE* errors);

}  // namespace qv
