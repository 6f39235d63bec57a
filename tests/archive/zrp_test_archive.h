// Archives for tests, written through the real item writer: a version word
// and entries of a record and its data.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "archive/zrp_format.h"
#include "tic/control/tic_info.h"

namespace qv::test {

struct ZrpTestEntry {
  TicInfo tic;
  std::string data;
};

// The bytes of an archive holding the entries.
std::string ZrpArchiveBytes(const std::vector<ZrpTestEntry>& entries,
                            uint16_t version = kZrpVersion);

// A record with every field given, named file, dated date.
TicInfo ZrpTestRecord(const std::string& file, int64_t date);

}  // namespace qv::test
