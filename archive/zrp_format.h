// The ZRP archive: a version word, then entries up to the end of the file.
// An entry is a run of items (16-bit tag, 32-bit length, content) closed by
// the bare tag 200, then a 32-bit data length and the file's contents. All
// numbers are little-endian; there is no padding, count or checksum.
//
// Archives come from outside, so reading never trusts a length: no content is
// allocated or skipped before its length has been checked against what the
// archive can hold, and an entry that cannot be read whole is reported as
// damaged rather than guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/buf_file.h"
#include "platform/env.h"
#include "tic/control/tic_info.h"

namespace qv {

inline constexpr uint16_t kZrpVersion = 0x0103;
inline constexpr const char* kZrpPattern = "*.ZR?";

enum ZrpTag : uint16_t {
  kZrpArea = 100,
  kZrpOrigin = 101,
  kZrpFrom = 102,
  kZrpFile = 103,
  kZrpDesc = 104,
  kZrpPw = 105,
  kZrpReplaces = 106,
  kZrpCrc = 107,
  kZrpSize = 108,
  kZrpDate = 109,
  kZrpCreated = 110,
  kZrpPath = 111,
  kZrpSeenBy = 112,
  kZrpEndOfHeader = 200,
};

// Bytes an item takes besides its content: tag and length.
inline constexpr uint32_t kZrpItemOverhead = 6;
// A text item holds less than 64 KiB (the writer's content length is 16
// bits); a longer one is never read into memory.
inline constexpr uint32_t kZrpMaxTextItem = 0xFFFF;

// Writes one item at the stream's position: the tag, the length widened to 32
// bits, the content. The bytes the item takes (length + 6); write failures show
// in archive.WriteFailed().
uint32_t ZrpPutItem(BufFile& archive, const void* content, uint16_t length, uint16_t tag);

// A text item with its terminating zero byte; nothing (0) for an absent text.
// A text too long for one item is cut to what fits.
uint32_t ZrpPutText(BufFile& archive, const std::optional<std::string>& text, uint16_t tag);

// Number (4 bytes) and address (8 bytes: zone, net, node, point) items.
uint32_t ZrpPutNumber(BufFile& archive, uint32_t value, uint16_t tag);
uint32_t ZrpPutAddress(BufFile& archive, const NodeAddress& address, uint16_t tag);

// Every header item of tic in tag order (area to seen-by), as the record holds
// them: callers put in the values they want sent (aka, password, banner,
// stripped seen-bys) first. Size and date items only when known. The bytes
// written; the end of the header is not included.
uint32_t ZrpPutHeaderItems(BufFile& archive, const TicInfo& tic);

// The end-of-header tag and the data length: 6 bytes.
uint32_t ZrpPutEndOfHeader(BufFile& archive, uint32_t dataLength);

// How an archive's version word decides whether it is read.
enum class ZrpVersionCheck {
  kAccepted,  // 0x0103 or older (the word counts as signed: 0xFFFF is older)
  kNewer,     // refused: written by a newer program
  kMissing,   // fewer than two bytes: no archive at all, refused
};
bool ZrpVersionAccepted(uint16_t version);
// Reads the version word at the stream's position.
ZrpVersionCheck ZrpReadVersion(BufFile& archive);

// Where ZrpReadEntry reports items it does not know ("Unknown token %04X").
using ZrpReport = std::function<void(const std::string& message)>;

enum class ZrpEntryStatus {
  kEntry,    // the header was read; the stream is at the data length
  kEnd,      // the archive ended cleanly before the entry's first byte
  kCut,      // the archive ends inside the header (an item's content runs
             // past the end included): the entry's data are not there
  kDamaged,  // an item whose length no writer produces (a text of 64 KiB or
             // more, a number or address of another size); nothing after it
             // can be trusted
};

struct ZrpEntryHeader {
  ZrpEntryStatus status = ZrpEntryStatus::kEnd;
  TicInfo tic;  // filled from the header when status is kEntry
};

// Reads the header of the entry at the stream's position (right after the
// version word or after the previous entry's data). Unknown tags are reported
// and skipped; items may come in any order and repeat (texts and numbers:
// the later one wins; path and seen-by items accumulate).
ZrpEntryHeader ZrpReadEntry(BufFile& archive, const ZrpReport& report);

// Reads the 32-bit data length that follows a header and checks that the
// data are all there. None when the length is cut off or the data run past
// the end of the archive (a damaged entry).
std::optional<uint32_t> ZrpReadDataLength(BufFile& archive);

// Moves the stream past an entry's data (from the first data byte).
void ZrpSkipData(BufFile& archive, uint32_t dataLength);

}  // namespace qv
