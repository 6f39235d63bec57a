// Unpacking ZRP archives without a configuration: every entry becomes a
// control file (".TIC") and a data file in the archive's own directory, ready
// for the TICK command, and the archive is deleted. Nothing is checked.
#pragma once

#include <cstdio>
#include <string>

#include "platform/env.h"

namespace qv {

// Unpacks every archive of dir (ending with '/'), messages to out. An archive
// holding an entry that could not be unpacked whole (damaged, without a
// usable file name, or a control or data file that could not be written) is
// not deleted but kept under its ".BAD" name, so nothing is lost. The exit
// code: always 0.
int RunUnZorp(Env& env, const std::string& dir, std::FILE* out);

}  // namespace qv
