// The netmail area: a directory of stored messages, one file "N.msg" per
// message, shared with the node's tosser and mailer.
//
// Numbers. A message's number is the N of its file name and is also its
// unique identifier, so an identifier stays valid while other messages are
// deleted. Numbers may have gaps; readers walk 1..HighMsg() and skip the
// numbers that do not open. A new message takes the highest number plus one,
// and never 1 ("1.msg" is the tossers' high-water mark).
//
// On disk. A 190-byte header (names, subject, date text, 16-bit little-endian
// address words and attributes), then the text, lines ended by CR, then one
// zero byte. Zones and points also travel in the kludge lines INTL, FMPT and
// TOPT at the start of the text, which is where tossers read them: the writer
// puts them there from the header, the reader takes them back into it.
//
// Control lines. The lines starting with byte 0x01 at the start of a stored
// text are control information, not text: Read() returns the text after them
// (offsets count from there), control() returns them.
//
// Reading is safe on anything in the directory: a file shorter than a header
// does not open, a text without its zero byte ends at the end of the file, a
// huge file is read only up to kMaxStoredMessage, and only names made of a
// decimal number without leading zeros and ".msg" (either case) count as
// messages.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/node_address.h"
#include "platform/env.h"

namespace qv {

// Attribute bits of a message header.
enum MsgAttribute : uint32_t {
  kMsgPrivate = 0x0001,
  kMsgCrash = 0x0002,
  kMsgReceived = 0x0004,
  kMsgSent = 0x0008,
  kMsgFileAttached = 0x0010,
  kMsgInTransit = 0x0020,
  kMsgOrphan = 0x0040,
  kMsgKillSent = 0x0080,
  kMsgLocal = 0x0100,
  kMsgHold = 0x0200,
  kMsgFileRequest = 0x0800,
};

// The from-name of every netmail this program writes.
inline constexpr const char* kNetmailFromName = "TICK (Quarvelt 1.14)";

// The sizes of the stored header's text fields, terminating zero included.
inline constexpr size_t kMsgNameField = 36;
inline constexpr size_t kMsgSubjectField = 72;
inline constexpr size_t kMsgDateField = 20;
inline constexpr size_t kMsgHeaderSize = 190;
// More than any netmail ever holds; a bigger file is read only this far.
inline constexpr size_t kMaxStoredMessage = 1024 * 1024;

// Date and time packed into two 16-bit words: date bits 0-4 day, 5-8 month,
// 9-15 year minus 1980; time bits 0-4 seconds/2, 5-10 minutes, 11-15 hours.
struct PackedDate {
  uint16_t date = 0;
  uint16_t time = 0;
  friend bool operator==(const PackedDate&, const PackedDate&) = default;
};

// The packed form of a clock value (years before 1980 give 1980).
PackedDate PackDate(int64_t clockValue);
// The stored date text "DD Mon YY  HH:MM:SS" of a packed date.
std::string DateText(PackedDate packed);
// The same text of a date and time (month 1..12; the year is written modulo
// 100), as stored and packed messages carry it.
std::string DateText(int day, int month, int year, int hour, int minute, int second);
// The packed form of a stored date text; none when it cannot be read.
std::optional<PackedDate> ParseDateText(std::string_view text);

struct MsgHeader {
  uint32_t attributes = 0;  // MsgAttribute bits; 16 of them are stored
  std::string fromName;     // at most 35 bytes are stored
  std::string toName;       // at most 35 bytes are stored
  std::string subject;      // at most 71 bytes are stored
  NodeAddress origin;
  NodeAddress destination;
  PackedDate dateWritten;
  PackedDate dateArrived;  // not stored: reads back as zero
  // The stored date text. Left empty when writing, it is made from
  // dateWritten (or from the current time when that is zero too); when
  // reading, dateWritten is made from it.
  std::string dateText;
  uint16_t timesRead = 0;
  uint16_t cost = 0;
  uint16_t replyTo = 0;
  uint16_t nextReply = 0;
};

// How UidToMsgn treats an identifier that no longer exists.
enum class UidMode {
  kExact,         // no message: 0
  kNearestLower,  // the message with the highest number below it, or 0
};

class MsgArea;

// One message: a new one being written, or an existing one opened for
// reading. Close it (or let it go) before its area. A new message reaches
// the directory only when it is closed, complete, under its final number.
class MsgHandle {
 public:
  ~MsgHandle();
  MsgHandle(const MsgHandle&) = delete;
  MsgHandle& operator=(const MsgHandle&) = delete;

  // Reading: fills header when given, and appends to text, when given, at
  // most count bytes of the text from offset on. The count of text bytes
  // read (0 without a text buffer).
  uint32_t Read(MsgHeader* header, uint32_t offset, uint32_t count, std::string* text);
  // Length of the text (without the control lines and the zero byte).
  uint32_t TextLength() const;
  // The control lines at the start of the stored text, each ended by CR.
  const std::string& control() const { return control_; }

  // Writing a new message: the first call with append false and the header,
  // then optionally more calls with append true and no header; totalLength
  // (the length of all the text parts together) is accepted for the
  // caller's bookkeeping. False when the call does not fit the message
  // (reading message, missing header, header twice).
  bool Write(bool append, const MsgHeader* header, std::string_view text, uint32_t totalLength);

  // Puts a new message into the directory; true once it is complete on
  // disk. For a message opened for reading, just true. Later calls do
  // nothing and repeat the result.
  bool Close();

  // The message's number: for a new one 0 until it was closed.
  uint32_t number() const { return number_; }

 private:
  friend class MsgArea;
  MsgHandle(MsgArea& area, bool forWriting) : area_(area), forWriting_(forWriting) {}

  MsgArea& area_;
  bool forWriting_;
  bool closed_ = false;
  bool closeResult_ = false;
  bool headerWritten_ = false;
  uint32_t number_ = 0;
  MsgHeader header_;
  std::string control_;
  std::string text_;  // the text, or for a new message the text written so far
};

// An open netmail area. Destruction closes it.
class MsgArea {
 public:
  // Opens the directory (with or without its trailing '/'); none when it is
  // not an existing directory.
  static std::unique_ptr<MsgArea> Open(Env& env, const std::string& directory);

  MsgArea(const MsgArea&) = delete;
  MsgArea& operator=(const MsgArea&) = delete;

  // The highest message number; 0 for an empty area.
  uint32_t HighMsg() const;
  // The lowest message number above after; 0 when there is none. A walk
  // over the messages takes only numbers that are there: the numbers below
  // the highest one may be billions, nearly all without a message.
  uint32_t NextMsg(uint32_t after) const;
  // Mode 0, number 0: a new message. Fails only when the area can take no
  // more numbers.
  std::unique_ptr<MsgHandle> CreateMsg();
  // Mode 1, number n: message n for reading; none when it does not exist or
  // is not a readable message.
  std::unique_ptr<MsgHandle> OpenMsg(uint32_t number);
  // Deletes message n; false when there is none or it cannot be removed.
  bool KillMsg(uint32_t number);

  // A number no message has and no later CreateMsg or ReserveMsg gives out,
  // for a message written elsewhere (a batch, see write_batch.h) under
  // MsgPath(number); 0 when the area can take no more numbers.
  uint32_t ReserveMsg();
  // The file of message n as it would be stored.
  std::string MsgPath(uint32_t number) const;
  // The file of the existing message n; none when there is none.
  std::optional<std::string> PathOfMsg(uint32_t number) const;

  // The unique identifier of message n (0 when there is none), and back.
  uint32_t MsgnToUid(uint32_t number) const;
  uint32_t UidToMsgn(uint32_t uid, UidMode mode) const;

  const std::string& directory() const { return directory_; }

 private:
  friend class MsgHandle;
  MsgArea(Env& env, std::string directory) : env_(env), directory_(std::move(directory)) {}
  void Scan();
  bool Store(MsgHandle& message);

  Env& env_;
  std::string directory_;          // with trailing '/'
  std::map<uint32_t, std::string> files_;  // message number -> file name
  uint32_t highestSeen_ = 0;       // also counts names that are no message
};

// The stored form of a header with its kludge lines and text, and back;
// exposed for the tests and for tools that look at single files.
std::string EncodeMessage(const MsgHeader& header, std::string_view text, int64_t now);
// None when data is shorter than a header.
struct DecodedMessage {
  MsgHeader header;
  std::string control;
  std::string text;
};
std::optional<DecodedMessage> DecodeMessage(std::string_view data);

}  // namespace qv
