// The description of an arriving file that came without one, taken from
// the FILE_ID.DIZ its archive carries (see diz_reader.h).
#pragma once

#include <cstdint>

#include "core/buf_file.h"
#include "core/log.h"
#include "tic/control/tic_info.h"

namespace qv {

// Whether the record gives no description at all: no "Desc" and no "Ldesc"
// line, or only blank ones.
bool LacksDescription(const TicInfo& tic);

// When tic lacks a description and the length bytes of data (from its
// current position, which is the same again on return) are an archive with
// a FILE_ID.DIZ or DESC.SDI, its first line becomes tic's description and
// the lines after it the long description; logged. False when nothing was
// taken.
bool TakeArchiveDescription(Log& log, TicInfo& tic, BufFile& data, uint64_t length);

}  // namespace qv
