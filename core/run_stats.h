// Counters of one run, summed up in the status mail.
#pragma once

#include <cstdint>

namespace qv {

struct RunStats {
  uint16_t unknownSystem = 0;
  uint16_t badPassword = 0;
  uint16_t unknownArea = 0;
  uint16_t inactiveUser = 0;
  uint16_t recvOnlyUser = 0;
  uint16_t badCrc = 0;
  uint16_t diskFull = 0;
  uint16_t duplicate = 0;
  uint16_t errorFree = 0;
  uint32_t totalBytes = 0;
  uint16_t sentToDownlinks = 0;
  // Stored and sent on, but missing from FILES.BBS or the duplicate list.
  uint16_t storedIncomplete = 0;
  // Areas made for unknown tags (NewAreas).
  uint16_t areasMade = 0;
};

}  // namespace qv
