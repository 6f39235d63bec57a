#include "tic/areas/stored_name.h"

#include "core/own_names.h"
#include "tic/areas/files_bbs_lines.h"
#include "tic/control/tic_info.h"

namespace qv {

StoredNameFault StoredNameFaultOf(std::string_view name) {
  if (!IsListableName(name)) return StoredNameFault::kUnlistable;
  if (IsControlFileName(name)) return StoredNameFault::kControlFile;
  if (IsListOrBackupName(name) || IsOwnWorkingName(name)) return StoredNameFault::kReserved;
  return StoredNameFault::kNone;
}

std::string StoredNameFaultText(StoredNameFault fault, std::string_view name) {
  const std::string quoted = "'" + std::string(name) + "'";
  switch (fault) {
    case StoredNameFault::kUnlistable:
      return quoted + " is no name FILES.BBS can list";
    case StoredNameFault::kControlFile:
      return quoted + " is the name of a control file";
    case StoredNameFault::kReserved:
      return quoted + " is a name the area keeps for itself";
    case StoredNameFault::kNone:
      break;
  }
  return quoted + " is a name a file may have";
}

}  // namespace qv
