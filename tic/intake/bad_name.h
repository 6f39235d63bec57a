// A file that cannot be handled is kept for the sysop under its ".BAD" name:
// the last three characters of its name replaced with "BAD" (NEWFILE.TIC
// becomes NEWFILE.BAD, 2B3C4D5E.ZRP becomes 2B3C4D5E.BAD).
#pragma once

#include <string>

#include "platform/env.h"

namespace qv {

std::string BadName(const std::string& path);

// Gives the file its ".BAD" name. Never replaces an existing file: when one
// already has the name (in any letter case) nothing happens and the result
// is false, so the file keeps its name and is looked at again next time.
bool RenameToBad(Env& env, const std::string& path);

}  // namespace qv
