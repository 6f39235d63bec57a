// Reads the description an arriving archive carries for itself (its
// FILE_ID.DIZ or DESC.SDI) through libarchive: zip, rar, 7z, lha, cab and
// tar (libarchive has no reader of arj). The archive comes from outside, so
// the walk is bounded in the bytes it reads, the members it looks at and the
// time it takes; an archive that is damaged, encrypted or too large for the
// bounds gives no description, and nothing in it is ever written anywhere.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tic/descriptions/diz_text.h"
#include "core/buf_file.h"
#include "platform/env.h"

namespace qv {

struct DizLimits {
  // Bytes read from the archive itself; what a seek passes over is not
  // read, so a large member before the description costs nothing.
  int64_t archiveBytes = int64_t{16} << 20;
  size_t members = 1000;        // member headers looked at
  size_t memberBytes = 16384;   // of the description member, unpacked
  std::chrono::milliseconds time{2000};
};

// The description of the archive in the length bytes of data from its
// current position, which is the same again on return. Only a member named
// FILE_ID.DIZ or DESC.SDI (any letter case) at the top of the archive counts;
// the first of the two found is taken.
std::optional<ArchiveDescription> ReadArchiveDescription(BufFile& data, uint64_t length,
                                                         const DizLimits& limits = {});

// The same for the file at path, opened without following a symbolic link:
// for a file given by the sysop (HATCH) rather than one that arrived.
std::optional<ArchiveDescription> ReadArchiveDescription(Env& env, const std::string& path,
                                                         const DizLimits& limits = {});

// Whether a member name is one of the description names at the top of an
// archive ("./" before it allowed).
bool IsDescriptionMemberName(std::string_view name);

}  // namespace qv
