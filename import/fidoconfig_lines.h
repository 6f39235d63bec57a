// The lines of a fidoconfig setup as its keywords are read from them: one
// file and those it includes, with comments taken off, lines ending in
// " \" joined to the next, set lines and [VARIABLE]s put in, and only the
// lines whose if, ifdef, ifndef, elseif and else blocks hold.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/fidoconfig_files.h"
#include "import/import_notes.h"

namespace qv {

// Bounds on what a setup may be. A line (joined, or with its variables put
// in) or a nesting past them is an error, so that no file, however made,
// keeps the import busy or eats the memory.
inline constexpr size_t kMaxFidoLineBytes = 64u << 10;
inline constexpr int kMaxIncludeDepth = 32;
inline constexpr int kMaxConditionDepth = 128;
inline constexpr size_t kMaxFidoconfigBytes = 64u << 20;  // all files together

struct FidoLine {
  std::string text;  // starting with its keyword
  SourcePlace place;
};

// Problems go to notes: errors for what the library itself refuses or
// misreads (a missing include, an include of a file twice or in a loop, an
// else without its if, a variable nobody defines, a command to run), and
// what the import cannot do as the library would. After a fatal error
// (a bound above) the lines stop there. Each line goes to take as soon as
// it is read, so a long setup is never held whole; take says whether to go on.
using FidoLineSink = std::function<bool(const FidoLine&)>;
void ReadFidoLines(FidoconfigFiles& files, const std::string& path, ImportNotes& notes,
                   const FidoLineSink& take);

// The same, every line collected.
std::vector<FidoLine> ReadFidoLines(FidoconfigFiles& files, const std::string& path,
                                    ImportNotes& notes);

}  // namespace qv
