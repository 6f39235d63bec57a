// Where the running program's file lies, for settings kept beside it.
#pragma once

#include <string>

namespace qv {

// The program's path as argv[0] gives it when that holds a directory;
// otherwise (the program was found through PATH) the path of the running
// executable, or argv[0] itself when that cannot be learnt.
std::string ProgramPath(const char* argv0);

}  // namespace qv
