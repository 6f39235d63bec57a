// The names a file of an area may be stored, listed and sent under: checked
// alike for a file that arrives and for one the sysop hatches.
#pragma once

#include <string>
#include <string_view>

namespace qv {

enum class StoredNameFault {
  kNone,
  // A list could not give the name back: a blank in it (the list would
  // name a file of its first word), or a '|' first (the line would continue
  // the entry above it).
  kUnlistable,
  // The name of a control file (*.TIC, *.BAD, *.ZR?): a stored file sent on
  // under it would be taken for one.
  kControlFile,
  // FILES.BBS, FILES.BAK, or a name this program works under itself
  // (*.qv-new, .qv-*): such a file would overwrite the list or a copy.
  kReserved,
};

// What is wrong with name (a plain name without a directory part) for a
// stored file, if anything.
StoredNameFault StoredNameFaultOf(std::string_view name);

// Why, for the log: "'NAME' is no name FILES.BBS can list" and the like.
std::string StoredNameFaultText(StoredNameFault fault, std::string_view name);

}  // namespace qv
