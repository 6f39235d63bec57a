// Counters of one run, summed up in the status mail.
#pragma once

#include <cstdint>
#include <string>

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
  // When the run ends: the files whose sending is not complete, and the
  // addresses of the links still to get one ("2:240/2, 2:240/3").
  uint32_t waitingToBeSent = 0;
  std::string waitingLinks;
  // Areas made for unknown tags (NewAreas).
  uint16_t areasMade = 0;
};

}  // namespace qv
