// The import of a fidoconfig file-echo setup as a whole: the files read as
// the Husky configuration library reads them, what they say made into
// Quarvelt's records, and those written as a configuration file that
// Quarvelt reads back unchanged.
#pragma once

#include <string>
#include <vector>

#include "import/fidoconfig_convert.h"
#include "import/fidoconfig_files.h"
#include "import/import_notes.h"

namespace qv {

struct FidoconfigImport {
  bool ok = false;
  std::string configText;  // the whole configuration file, lines ended by CR LF
  size_t users = 0;
  size_t areas = 0;
  // Every note, in the order of the files and their lines.
  std::vector<ImportNote> notes;
};

FidoconfigImport ImportFidoconfig(FidoconfigFiles& files, const std::string& path,
                                  const PasswordMaker& makePassword);

}  // namespace qv
