#include "archive/zrp_format.h"

#include <algorithm>
#include <array>

#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/control/tic_values.h"

namespace qv {
namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

void PutLe16(unsigned char* out, uint16_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
}

void PutLe32(unsigned char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint16_t GetLe16(const unsigned char* in) {
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

uint32_t GetLe32(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

bool ReadExact(BufFile& archive, void* out, size_t count) {
  return archive.Read(out, count) == count;
}

// Sizes and dates travel as 32 bits; all ones means "unknown", every other
// value counts as unsigned so files and dates past the signed range survive.
int64_t WideOrUnknown(uint32_t value) {
  return value == kAllOnes ? -1 : static_cast<int64_t>(value);
}

// One entry header being read: knows how much of the archive is left, so no
// length is acted on before it has been checked.
class HeaderReader {
 public:
  HeaderReader(BufFile& archive, const ZrpReport& report)
      : archive_(archive), report_(report), size_(archive.Size()) {}

  ZrpEntryHeader Read() {
    ZrpEntryHeader result;
    std::optional<ZrpEntryStatus> end = NextItem(result.tic, true);
    while (!end) end = NextItem(result.tic, false);
    result.status = *end;
    return result;
  }

 private:
  // Reads one item into tic. None while the header goes on; otherwise how
  // it ended.
  std::optional<ZrpEntryStatus> NextItem(TicInfo& tic, bool first) {
    unsigned char tagBytes[2];
    const size_t got = archive_.Read(tagBytes, 2);
    // Nothing at all where an entry would start is the archive's end;
    // anything else short is an entry cut off.
    if (got < 2) return first && got == 0 ? ZrpEntryStatus::kEnd : ZrpEntryStatus::kCut;
    const uint16_t tag = GetLe16(tagBytes);
    if (tag == kZrpEndOfHeader) return ZrpEntryStatus::kEntry;
    unsigned char lengthBytes[4];
    if (!ReadExact(archive_, lengthBytes, 4)) return ZrpEntryStatus::kCut;
    const uint32_t length = GetLe32(lengthBytes);
    const ZrpEntryStatus checked = Check(tag, length);
    if (checked != ZrpEntryStatus::kEntry) return checked;
    if (!Item(tag, length, tic)) return ZrpEntryStatus::kCut;
    return std::nullopt;
  }

  // Lengths no writer produces are refused before anything is read or
  // allocated; a length past the end of the archive means it was cut off.
  ZrpEntryStatus Check(uint16_t tag, uint32_t length) {
    switch (tag) {
      case kZrpOrigin: case kZrpFrom: case kZrpSeenBy:
        if (length != 8) return ZrpEntryStatus::kDamaged;
        break;
      case kZrpCrc: case kZrpSize: case kZrpDate:
        if (length != 4) return ZrpEntryStatus::kDamaged;
        break;
      case kZrpArea: case kZrpFile: case kZrpDesc: case kZrpPw: case kZrpReplaces:
      case kZrpCreated: case kZrpPath:
        if (length > kZrpMaxTextItem) return ZrpEntryStatus::kDamaged;
        break;
      default: break;
    }
    return length > size_ - archive_.Position() ? ZrpEntryStatus::kCut : ZrpEntryStatus::kEntry;
  }

  // Reads an item whose length was checked; false when the read comes short.
  bool Item(uint16_t tag, uint32_t length, TicInfo& tic) {
    switch (tag) {
      case kZrpArea: return Text(length, tic.area);
      case kZrpFile: return Name(length, tic.file);
      case kZrpDesc: return Text(length, tic.desc);
      case kZrpPw: return Text(length, tic.pw);
      case kZrpReplaces: return Name(length, tic.replaces);
      case kZrpCreated: return Text(length, tic.created);
      case kZrpPath: return Text(length, tic.pathLines.emplace_back());
      case kZrpOrigin: return Address([&](const NodeAddress& a) { tic.origin = a; });
      case kZrpFrom: return Address([&](const NodeAddress& a) { tic.from = a; });
      case kZrpSeenBy:
        return Address([&](const NodeAddress& a) {
          if (a != kNoAddress) tic.seenBy.push_back(a);
        });
      case kZrpCrc: return Number([&](uint32_t v) { tic.crc = v; });
      case kZrpSize: return Number([&](uint32_t v) { tic.size = WideOrUnknown(v); });
      case kZrpDate: return Number([&](uint32_t v) { tic.date = WideOrUnknown(v); });
      default:
        if (report_) report_(Format("Unknown token %04X", tag));
        archive_.Seek(length, SeekOrigin::kCurrent);
        return true;
    }
  }

  std::optional<std::string> Content(uint32_t length) {
    std::string text(length, '\0');
    if (!ReadExact(archive_, text.data(), length)) return std::nullopt;
    text.resize(std::min<size_t>(text.find('\0'), text.size()));
    return text;
  }

  // Every text of a record is one line of a control file; a line end inside
  // an archive's text would start lines of its own in the control files,
  // lists and messages it is copied into. Texts are taken as a control file
  // line would give them back.
  template <typename Field>
  bool Text(uint32_t length, Field& field) {
    const auto text = Content(length);
    if (text) field = TicTextValue(*text);
    return text.has_value();
  }

  // A file name is checked like every name from outside: an entry whose
  // name cannot be joined to a directory has none.
  bool Name(uint32_t length, std::optional<std::string>& field) {
    const auto text = Content(length);
    if (text) field = TicNameValue(*text);
    return text.has_value();
  }

  // Address numbers are 16 bits unsigned here, but at most 32767 anywhere
  // else: an address with a larger one (all ones included, which is what a
  // writer puts for no address) counts as none.
  template <typename Store>
  bool Address(Store store) {
    unsigned char bytes[8];
    if (!ReadExact(archive_, bytes, sizeof bytes)) return false;
    uint16_t words[4];
    for (int i = 0; i < 4; ++i) words[i] = GetLe16(bytes + 2 * i);
    if (std::any_of(std::begin(words), std::end(words), [](uint16_t w) { return w > 0x7FFF; })) {
      store(kNoAddress);
      return true;
    }
    store(NodeAddress{static_cast<int16_t>(words[0]), static_cast<int16_t>(words[1]),
                      static_cast<int16_t>(words[2]), static_cast<int16_t>(words[3])});
    return true;
  }

  template <typename Store>
  bool Number(Store store) {
    unsigned char bytes[4];
    if (!ReadExact(archive_, bytes, sizeof bytes)) return false;
    store(GetLe32(bytes));
    return true;
  }

  BufFile& archive_;
  const ZrpReport& report_;
  const int64_t size_;
};

}  // namespace

uint32_t ZrpPutItem(BufFile& archive, const void* content, uint16_t length, uint16_t tag) {
  unsigned char head[kZrpItemOverhead];
  PutLe16(head, tag);
  PutLe32(head + 2, length);
  archive.Write(head, sizeof head);
  archive.Write(content, length);
  return length + kZrpItemOverhead;
}

uint32_t ZrpPutText(BufFile& archive, const std::optional<std::string>& text, uint16_t tag) {
  if (!text) return 0;
  // The zero byte always ends the content, even when the text must be cut.
  const size_t characters = std::min<size_t>(text->size(), kZrpMaxTextItem - 1);
  std::string content(*text, 0, characters);
  content.push_back('\0');
  return ZrpPutItem(archive, content.data(), static_cast<uint16_t>(content.size()), tag);
}

uint32_t ZrpPutNumber(BufFile& archive, uint32_t value, uint16_t tag) {
  unsigned char bytes[4];
  PutLe32(bytes, value);
  return ZrpPutItem(archive, bytes, sizeof bytes, tag);
}

uint32_t ZrpPutAddress(BufFile& archive, const NodeAddress& address, uint16_t tag) {
  unsigned char bytes[8];
  PutLe16(bytes, static_cast<uint16_t>(address.zone));
  PutLe16(bytes + 2, static_cast<uint16_t>(address.net));
  PutLe16(bytes + 4, static_cast<uint16_t>(address.node));
  PutLe16(bytes + 6, static_cast<uint16_t>(address.point));
  return ZrpPutItem(archive, bytes, sizeof bytes, tag);
}

uint32_t ZrpPutHeaderItems(BufFile& archive, const TicInfo& tic) {
  uint32_t bytes = ZrpPutText(archive, tic.area, kZrpArea);
  bytes += ZrpPutAddress(archive, tic.origin, kZrpOrigin);
  bytes += ZrpPutAddress(archive, tic.from, kZrpFrom);
  bytes += ZrpPutText(archive, tic.file, kZrpFile);
  bytes += ZrpPutText(archive, tic.desc, kZrpDesc);
  bytes += ZrpPutText(archive, tic.pw, kZrpPw);
  bytes += ZrpPutText(archive, tic.replaces, kZrpReplaces);
  bytes += ZrpPutNumber(archive, tic.crc, kZrpCrc);
  if (tic.size != kUnknownSize)
    bytes += ZrpPutNumber(archive, static_cast<uint32_t>(tic.size), kZrpSize);
  if (tic.date != kUnknownDate)
    bytes += ZrpPutNumber(archive, static_cast<uint32_t>(tic.date), kZrpDate);
  bytes += ZrpPutText(archive, tic.created, kZrpCreated);
  for (const std::string& line : tic.pathLines) bytes += ZrpPutText(archive, line, kZrpPath);
  for (const NodeAddress& address : tic.seenBy)
    bytes += ZrpPutAddress(archive, address, kZrpSeenBy);
  return bytes;
}

uint32_t ZrpPutEndOfHeader(BufFile& archive, uint32_t dataLength) {
  unsigned char bytes[6];
  PutLe16(bytes, kZrpEndOfHeader);
  PutLe32(bytes + 2, dataLength);
  archive.Write(bytes, sizeof bytes);
  return sizeof bytes;
}

bool ZrpVersionAccepted(uint16_t version) {
  return static_cast<int16_t>(version) <= static_cast<int16_t>(kZrpVersion);
}

ZrpVersionCheck ZrpReadVersion(BufFile& archive) {
  unsigned char bytes[2];
  if (!ReadExact(archive, bytes, 2)) return ZrpVersionCheck::kMissing;
  return ZrpVersionAccepted(GetLe16(bytes)) ? ZrpVersionCheck::kAccepted : ZrpVersionCheck::kNewer;
}

ZrpEntryHeader ZrpReadEntry(BufFile& archive, const ZrpReport& report) {
  return HeaderReader(archive, report).Read();
}

std::optional<uint32_t> ZrpReadDataLength(BufFile& archive) {
  unsigned char bytes[4];
  if (!ReadExact(archive, bytes, 4)) return std::nullopt;
  const uint32_t length = GetLe32(bytes);
  if (length > archive.Size() - archive.Position()) return std::nullopt;
  return length;
}

void ZrpSkipData(BufFile& archive, uint32_t dataLength) {
  archive.Seek(dataLength, SeekOrigin::kCurrent);
}

}  // namespace qv
