#include "archive/zrp_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string Le16(uint16_t v) { return Bytes({v & 0xFF, v >> 8}); }
std::string Le32(uint32_t v) {
  return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
std::string Item(uint16_t tag, const std::string& content) {
  return Le16(tag) + Le32(static_cast<uint32_t>(content.size())) + content;
}
std::string RawItem(uint16_t tag, uint32_t length, const std::string& content) {
  return Le16(tag) + Le32(length) + content;
}
std::string EndOfHeader(const std::string& data) {
  return Le16(kZrpEndOfHeader) + Le32(static_cast<uint32_t>(data.size())) + data;
}

// A scratch archive file: written by the test or by the writer under test,
// then read back through a fresh stream.
class ZrpFile : public ::testing::Test {
 protected:
  std::string path() const { return dir_ / "2B3C4D5E.ZRP"; }

  std::string Written(const std::function<uint32_t(BufFile&)>& write, uint32_t* result = nullptr) {
    BufFile out = BufFile::Open(DefaultEnv(), path(), OpenMode::kWriteTruncate);
    const uint32_t n = write(out);
    if (result) *result = n;
    out.Close();
    return test::ReadFile(path());
  }

  BufFile Reading(const std::string& contents) {
    test::WriteFile(path(), contents);
    return BufFile::Open(DefaultEnv(), path(), OpenMode::kRead);
  }

  // Reads one header from contents (after no version word).
  ZrpEntryHeader ReadOne(const std::string& contents) {
    BufFile in = Reading(contents);
    return ZrpReadEntry(in, [this](const std::string& m) { messages_.push_back(m); });
  }

  TempDir dir_;
  std::vector<std::string> messages_;
};

TicInfo FullRecord() {
  TicInfo tic;
  tic.area = "ABC";
  tic.origin = {2, 240, 100, 0};
  tic.from = {2, 240, 1, 7};
  tic.file = "FOO.ZIP";
  tic.desc = "A file  with blanks ";
  tic.pw = "SECRET";
  tic.replaces = "FOO*.ZIP";
  tic.crc = 0x1A2B3C4D;
  tic.size = 4096;
  tic.date = 0x80000001;  // past the signed 32-bit range
  tic.created = "by QUARVELT Ver. 1.14";
  tic.pathLines = {"2:240/100 1 a", "2:240/1.7 2 b"};
  tic.seenBy = {{2, 240, 100, 0}, {1, 1, 1, 1}};
  return tic;
}

void ExpectSameRecord(const TicInfo& a, const TicInfo& b) {
  EXPECT_EQ(a.area, b.area);
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.desc, b.desc);
  EXPECT_EQ(a.pw, b.pw);
  EXPECT_EQ(a.replaces, b.replaces);
  EXPECT_EQ(a.created, b.created);
  EXPECT_EQ(a.crc, b.crc);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.date, b.date);
  EXPECT_EQ(a.origin, b.origin);
  EXPECT_EQ(a.from, b.from);
  EXPECT_EQ(a.pathLines, b.pathLines);
  EXPECT_EQ(a.seenBy, b.seenBy);
}

TEST_F(ZrpFile, ItemsAreByteExact) {
  uint32_t n = 0;
  EXPECT_EQ(Written([](BufFile& f) { return ZrpPutText(f, std::string("ABC"), kZrpArea); }, &n),
            Bytes({0x64, 0, 4, 0, 0, 0, 0x41, 0x42, 0x43, 0}));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(Written(
                [](BufFile& f) {
                  return ZrpPutAddress(f, {2, 240, 100, 0}, kZrpSeenBy);
                },
                &n),
            Bytes({0x70, 0, 8, 0, 0, 0, 2, 0, 0xF0, 0, 0x64, 0, 0, 0}));
  EXPECT_EQ(n, 14u);
  EXPECT_EQ(Written([](BufFile& f) { return ZrpPutText(f, std::string(), kZrpDesc); }, &n),
            Bytes({0x68, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(Written([](BufFile& f) { return ZrpPutText(f, std::nullopt, kZrpDesc); }, &n), "");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Written([](BufFile& f) { return ZrpPutNumber(f, 0x1A2B3C4D, kZrpCrc); }, &n),
            Bytes({0x6B, 0, 4, 0, 0, 0, 0x4D, 0x3C, 0x2B, 0x1A}));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(Written([](BufFile& f) { return ZrpPutEndOfHeader(f, 0x10203); }, &n),
            Bytes({0xC8, 0, 3, 2, 1, 0}));
  EXPECT_EQ(n, 6u);
}

TEST_F(ZrpFile, HeaderItemsComeInTagOrderAndOnlyWhenGiven) {
  TicInfo tic;  // nothing known: the always-written items only
  tic.created = "X";
  const std::string bare = Written([&](BufFile& f) { return ZrpPutHeaderItems(f, tic); });
  EXPECT_EQ(bare, Item(kZrpOrigin, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) +
                      Item(kZrpFrom, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) +
                      Item(kZrpCrc, Le32(0xFFFFFFFF)) + Item(kZrpCreated, Bytes({'X', 0})));

  uint32_t n = 0;
  const std::string full =
      Written([&](BufFile& f) { return ZrpPutHeaderItems(f, FullRecord()); }, &n);
  EXPECT_EQ(n, full.size());
  std::vector<uint16_t> tags;
  for (size_t at = 0; at < full.size();) {
    tags.push_back(static_cast<uint16_t>(uint8_t(full[at]) | uint8_t(full[at + 1]) << 8));
    at += 6 + (uint8_t(full[at + 2]) | uint8_t(full[at + 3]) << 8);
  }
  EXPECT_EQ(tags, (std::vector<uint16_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                         111, 112, 112}));
}

TEST_F(ZrpFile, WrittenEntryReadsBack) {
  const TicInfo original = FullRecord();
  const std::string archive = Written([&](BufFile& f) {
    return ZrpPutHeaderItems(f, original) + ZrpPutEndOfHeader(f, 3) + f.Write("xyz", 3);
  });
  BufFile in = Reading(archive);
  ZrpEntryHeader entry = ZrpReadEntry(in, {});
  ASSERT_EQ(entry.status, ZrpEntryStatus::kEntry);
  ExpectSameRecord(entry.tic, original);
  EXPECT_EQ(ZrpReadDataLength(in), 3u);
  char data[3];
  ASSERT_EQ(in.Read(data, 3), 3u);
  EXPECT_EQ(std::string(data, 3), "xyz");
  EXPECT_EQ(ZrpReadEntry(in, {}).status, ZrpEntryStatus::kEnd);
}

TEST_F(ZrpFile, EndTagAloneGivesEmptyRecord) {
  const ZrpEntryHeader entry = ReadOne(EndOfHeader(""));
  ASSERT_EQ(entry.status, ZrpEntryStatus::kEntry);
  ExpectSameRecord(entry.tic, TicInfo{});
  EXPECT_EQ(entry.tic.origin, kNoAddress);
}

TEST_F(ZrpFile, RepeatedAndUnorderedItems) {
  const ZrpEntryHeader entry = ReadOne(
      Item(kZrpSeenBy, Bytes({1, 0, 2, 0, 3, 0, 4, 0})) + Item(kZrpArea, std::string("ONE\0", 4)) +
      Item(kZrpPath, "p1") + Item(kZrpArea, std::string("TWO\0junk", 8)) +
      Item(kZrpPath, std::string("p2\0", 3)) + Item(kZrpSize, Le32(0xFFFFFFFF)) +
      Item(kZrpDate, Le32(0xFFFFFFFE)) + EndOfHeader(""));
  ASSERT_EQ(entry.status, ZrpEntryStatus::kEntry);
  EXPECT_EQ(entry.tic.area, "TWO");  // the later item wins; the text ends at its zero byte
  EXPECT_EQ(entry.tic.pathLines, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(entry.tic.seenBy, (std::vector<NodeAddress>{{1, 2, 3, 4}}));
  EXPECT_EQ(entry.tic.size, kUnknownSize);
  EXPECT_EQ(entry.tic.date, 0xFFFFFFFEll);
}

TEST_F(ZrpFile, LineEndsInsideTextsBecomeBlanks) {
  const ZrpEntryHeader entry =
      ReadOne(Item(kZrpDesc, std::string("one\r\nArea OTHER\0", 17)) +
              Item(kZrpPath, "p\n1") + EndOfHeader(""));
  ASSERT_EQ(entry.status, ZrpEntryStatus::kEntry);
  EXPECT_EQ(entry.tic.desc, "one  Area OTHER");
  EXPECT_EQ(entry.tic.pathLines, (std::vector<std::string>{"p 1"}));
}

TEST_F(ZrpFile, ValuesAreTakenAsAControlFileLineGivesThem) {
  const ZrpEntryHeader entry = ReadOne(
      Item(kZrpDesc, std::string("\r  starts with CR\0", 19)) + Item(kZrpArea, "  AREA") +
      Item(kZrpFile, std::string(" LEAD.TXT\0", 10)) + Item(kZrpReplaces, "C:\\FILES\\OLD.ZIP") +
      EndOfHeader(""));
  ASSERT_EQ(entry.status, ZrpEntryStatus::kEntry);
  EXPECT_EQ(entry.tic.desc, "starts with CR");
  EXPECT_EQ(entry.tic.area, "AREA");
  // Names are checked like every name from outside.
  EXPECT_FALSE(entry.tic.file.has_value());
  EXPECT_EQ(entry.tic.replaces, "OLD.ZIP");
}

TEST_F(ZrpFile, AddressNumbersAbove32767GiveNoAddress) {
  const ZrpEntryHeader entry = ReadOne(
      Item(kZrpOrigin, Bytes({2, 0, 240, 0, 0xA0, 0x9C, 0, 0})) +          // node 40096
      Item(kZrpFrom, Bytes({0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F})) +  // 32767 each
      Item(kZrpSeenBy, Bytes({2, 0, 240, 0, 0x00, 0x80, 0, 0})) +          // node 32768
      Item(kZrpSeenBy, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) +
      Item(kZrpSeenBy, Bytes({2, 0, 240, 0, 1, 0, 0, 0})) + EndOfHeader(""));
  ASSERT_EQ(entry.status, ZrpEntryStatus::kEntry);
  EXPECT_EQ(entry.tic.origin, kNoAddress);
  EXPECT_EQ(entry.tic.from, (NodeAddress{32767, 32767, 32767, 32767}));
  EXPECT_EQ(entry.tic.seenBy, (std::vector<NodeAddress>{{2, 240, 1, 0}}));
}

TEST_F(ZrpFile, UnknownTagIsReportedAndSkipped) {
  const ZrpEntryHeader entry =
      ReadOne(Item(113, std::string(10, '\xC8')) + Item(kZrpFile, std::string("FOO.ZIP\0", 8)) +
              EndOfHeader(""));
  ASSERT_EQ(entry.status, ZrpEntryStatus::kEntry);
  EXPECT_EQ(messages_, (std::vector<std::string>{"Unknown token 0071"}));
  EXPECT_EQ(entry.tic.file, "FOO.ZIP");
}

TEST_F(ZrpFile, VersionRule) {
  const struct {
    std::string bytes;
    ZrpVersionCheck check;
  } cases[] = {
      {Le16(0x0104), ZrpVersionCheck::kNewer},
      {Le16(0x7FFF), ZrpVersionCheck::kNewer},
      {Le16(0x0103), ZrpVersionCheck::kAccepted},
      {Le16(0x0100), ZrpVersionCheck::kAccepted},
      {Le16(0xFFFF), ZrpVersionCheck::kAccepted},
      {Le16(0x8000), ZrpVersionCheck::kAccepted},
      {Le16(0x0000), ZrpVersionCheck::kAccepted},
      {Bytes({3}), ZrpVersionCheck::kMissing},
      {"", ZrpVersionCheck::kMissing},
  };
  for (const auto& c : cases) {
    BufFile in = Reading(c.bytes);
    EXPECT_EQ(ZrpReadVersion(in), c.check) << c.bytes.size();
  }
  BufFile versionOnly = Reading(Le16(kZrpVersion));
  EXPECT_EQ(ZrpReadVersion(versionOnly), ZrpVersionCheck::kAccepted);
  EXPECT_EQ(ZrpReadEntry(versionOnly, {}).status, ZrpEntryStatus::kEnd);
}

// Lengths no writer produces are never acted on: nothing is allocated or
// skipped from them, and the entry counts as damaged. A length that runs past
// the end of the archive means the archive was cut off.
TEST_F(ZrpFile, ImpossibleLengthsAreRefused) {
  const std::string big(0x10000, 'a');
  const struct {
    std::string bytes;
    ZrpEntryStatus status;
  } cases[] = {
      {RawItem(kZrpDesc, 0x10000, big) + EndOfHeader(""), ZrpEntryStatus::kDamaged},
      {RawItem(kZrpDesc, 0xFFFFFFFF, "abc"), ZrpEntryStatus::kDamaged},
      {RawItem(kZrpPath, 0x7FFFFFFF, "abc"), ZrpEntryStatus::kDamaged},
      {RawItem(kZrpOrigin, 10, std::string(10, '\0')) + EndOfHeader(""), ZrpEntryStatus::kDamaged},
      {RawItem(kZrpSeenBy, 4, std::string(8, '\0')) + EndOfHeader(""), ZrpEntryStatus::kDamaged},
      {RawItem(kZrpCrc, 8, std::string(8, '\0')) + EndOfHeader(""), ZrpEntryStatus::kDamaged},
      {RawItem(kZrpDate, 0, "") + EndOfHeader(""), ZrpEntryStatus::kDamaged},
      {RawItem(113, 0xFFFFFFF0, "abc"), ZrpEntryStatus::kCut},
      {RawItem(kZrpFile, 9, "FOO.ZIP"), ZrpEntryStatus::kCut},
      {RawItem(kZrpFrom, 8, "1234"), ZrpEntryStatus::kCut},
      {Item(kZrpFile, "FOO.ZIP") + Bytes({kZrpCrc, 0, 4}), ZrpEntryStatus::kCut},
      {Item(kZrpFile, "FOO.ZIP") + Bytes({kZrpCrc}), ZrpEntryStatus::kCut},
      {Item(kZrpFile, "FOO.ZIP"), ZrpEntryStatus::kCut},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadOne(c.bytes).status, c.status) << c.bytes.size();
  // The largest text item still fits.
  const ZrpEntryHeader largest =
      ReadOne(RawItem(kZrpDesc, 0xFFFF, big.substr(0, 0xFFFF)) + EndOfHeader(""));
  ASSERT_EQ(largest.status, ZrpEntryStatus::kEntry);
  EXPECT_EQ(largest.tic.desc->size(), 0xFFFFu);
}

TEST_F(ZrpFile, DataLengthMustFitTheArchive) {
  BufFile past = Reading(Le32(11) + std::string(10, 'd'));
  EXPECT_EQ(ZrpReadDataLength(past), std::nullopt);
  BufFile huge = Reading(Le32(0xFFFFFFFF) + "d");
  EXPECT_EQ(ZrpReadDataLength(huge), std::nullopt);
  BufFile cut = Reading(Bytes({5, 0, 0}));
  EXPECT_EQ(ZrpReadDataLength(cut), std::nullopt);
  BufFile exact = Reading(Le32(10) + std::string(10, 'd'));
  EXPECT_EQ(ZrpReadDataLength(exact), 10u);
}

// Reads a whole archive the way the tools do; the entries read and how the
// archive ended.
struct Walk {
  ZrpVersionCheck version = ZrpVersionCheck::kMissing;
  std::vector<std::string> files;
  bool damaged = false;
  int64_t stoppedAt = 0;  // the position where reading ended
};

Walk WalkArchive(BufFile& in) {
  Walk walk;
  walk.version = ZrpReadVersion(in);
  if (walk.version != ZrpVersionCheck::kAccepted) return walk;
  for (int guard = 0; guard < 100000; ++guard) {
    ZrpEntryHeader entry = ZrpReadEntry(in, {});
    walk.stoppedAt = in.Position();
    if (entry.status == ZrpEntryStatus::kEnd) return walk;
    const auto length =
        entry.status == ZrpEntryStatus::kEntry ? ZrpReadDataLength(in) : std::nullopt;
    if (!length) {
      walk.damaged = true;
      return walk;
    }
    walk.files.push_back(entry.tic.file.value_or("?"));
    ZrpSkipData(in, *length);
    walk.stoppedAt = in.Position();
  }
  ADD_FAILURE() << "reading did not end";
  return walk;
}

TEST_F(ZrpFile, CutAtEveryOffset) {
  TicInfo first = FullRecord();
  TicInfo second;
  second.file = "BAR.TXT";
  const std::string archive = Written([&](BufFile& f) {
    uint32_t n = f.Write(Le16(kZrpVersion));
    n += ZrpPutHeaderItems(f, first) + ZrpPutEndOfHeader(f, 5) + f.Write("12345");
    return n + ZrpPutHeaderItems(f, second) + ZrpPutEndOfHeader(f, 2) + f.Write("ab");
  });
  const size_t firstEnd = archive.find("12345") + 5;
  for (size_t cut = 0; cut <= archive.size(); ++cut) {
    BufFile in = Reading(archive.substr(0, cut));
    const Walk walk = WalkArchive(in);
    if (cut < 2) {
      EXPECT_EQ(walk.version, ZrpVersionCheck::kMissing) << cut;
      continue;
    }
    const bool atBoundary = cut == 2 || cut == firstEnd || cut == archive.size();
    EXPECT_EQ(walk.damaged, !atBoundary) << cut;
    const size_t whole = cut >= archive.size() ? 2 : cut >= firstEnd ? 1 : 0;
    const std::vector<std::string> expected{"FOO.ZIP", "BAR.TXT"};
    EXPECT_EQ(walk.files, std::vector<std::string>(expected.begin(), expected.begin() + whole))
        << cut;
  }
}

// Whatever follows the version, reading comes to an end (WalkArchive fails
// the test otherwise): at the end of the bytes when every entry was whole, or
// at a damaged or cut entry inside them. No entry's data reach past the end.
// Half the rounds are random bytes, half a real archive with a few bytes
// changed, so whole entries and both kinds of ending come up.
TEST_F(ZrpFile, RandomBytesEndCleanly) {
  std::mt19937 random(20240601);
  TicInfo record = FullRecord();
  const std::string archive = Written([&](BufFile& f) {
    uint32_t n = f.Write(Le16(kZrpVersion));
    for (const char* data : {"12345", "", "abcdefgh"})
      n += ZrpPutHeaderItems(f, record) + ZrpPutEndOfHeader(f, std::strlen(data)) + f.Write(data);
    return n;
  });
  size_t entries = 0;
  int wholeWalks = 0;
  int damagedWalks = 0;
  for (int round = 0; round < 500; ++round) {
    std::string bytes = Le16(kZrpVersion);
    if (round % 2) {
      bytes = archive;
      for (uint32_t changes = 1 + random() % 3; changes > 0; --changes)
        bytes[2 + random() % (bytes.size() - 2)] = static_cast<char>(random());
    } else {
      const size_t length = random() % 400;
      for (size_t i = 0; i < length; ++i) {
        // Mostly small values so that known tags and short lengths come up.
        const uint32_t r = random();
        bytes.push_back(static_cast<char>(r % 4 == 0 ? r >> 8 : (r >> 8) % 0x72));
      }
    }
    BufFile in = Reading(bytes);
    const Walk walk = WalkArchive(in);
    ASSERT_EQ(walk.version, ZrpVersionCheck::kAccepted) << round;
    const auto size = static_cast<int64_t>(bytes.size());
    if (walk.damaged) {
      EXPECT_LE(walk.stoppedAt, size) << round;
      ++damagedWalks;
    } else {
      EXPECT_EQ(walk.stoppedAt, size) << round;
      ++wholeWalks;
    }
    entries += walk.files.size();
  }
  EXPECT_GT(entries, 0u);
  EXPECT_GT(wholeWalks, 0);
  EXPECT_GT(damagedWalks, 0);
}

}  // namespace
}  // namespace qv
