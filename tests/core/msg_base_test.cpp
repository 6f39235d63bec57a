#include "core/msg_base.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::FakeEnv;
using test::TempDir;

int64_t Clock(int year, int month, int day, int hour, int minute, int second) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return ClockFromLocal(t);
}

MsgHeader SampleHeader() {
  MsgHeader h;
  h.attributes = kMsgPrivate | kMsgFileAttached | kMsgKillSent | kMsgLocal;
  h.fromName = "TICK (Quarvelt 1.14)";
  h.toName = "Karl Meier";
  h.subject = "/files/in/a.zip";
  h.origin = {2, 240, 1, 3};
  h.destination = {1, 100, 7, 5};
  h.dateWritten = PackDate(Clock(1993, 3, 14, 9, 5, 6));
  return h;
}

uint16_t WordAt(const std::string& data, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[offset]) |
                               static_cast<uint8_t>(data[offset + 1]) << 8);
}

// A stored message as another program would leave it.
std::string StoredMessage(const std::string& body, uint16_t attributes = 0) {
  std::string data(kMsgHeaderSize, '\0');
  data.replace(0, 5, "Alice");
  data.replace(36, 3, "Bob");
  data.replace(72, 5, "Hello");
  data[186] = static_cast<char>(attributes & 0xFF);
  data[187] = static_cast<char>(attributes >> 8);
  return data + body;
}

class MsgAreaTest : public ::testing::Test {
 protected:
  MsgAreaTest() { env.SetNow(Clock(2024, 5, 1, 12, 0, 0)); }

  std::unique_ptr<MsgArea> OpenArea() { return MsgArea::Open(env, dir.path()); }

  // Writes a message with header and text in one call; its number.
  uint32_t Store(MsgArea& area, const MsgHeader& header, const std::string& text) {
    auto message = area.CreateMsg();
    EXPECT_TRUE(message);
    if (!message) return 0;
    EXPECT_TRUE(message->Write(false, &header, text, static_cast<uint32_t>(text.size())));
    EXPECT_TRUE(message->Close());
    return message->number();
  }

  TempDir dir;
  FakeEnv env;
};

TEST_F(MsgAreaTest, WrittenMessageReadsBackWithEveryField) {
  auto area = OpenArea();
  ASSERT_TRUE(area);
  const MsgHeader written = SampleHeader();
  const uint32_t number = Store(*area, written, "\x01" "FLAGS KFS\rLine one\rLine two\r");

  auto reopened = OpenArea();
  auto message = reopened->OpenMsg(number);
  ASSERT_TRUE(message);
  MsgHeader h;
  std::string text;
  EXPECT_EQ(message->Read(&h, 0, 8192, &text), 18u);
  EXPECT_EQ(text, "Line one\rLine two\r");
  EXPECT_EQ(message->control(),
            "\x01INTL 1:100/7 2:240/1\r\x01" "FMPT 3\r\x01TOPT 5\r\x01" "FLAGS KFS\r");
  EXPECT_EQ(h.attributes, written.attributes);
  EXPECT_EQ(h.fromName, written.fromName);
  EXPECT_EQ(h.toName, written.toName);
  EXPECT_EQ(h.subject, written.subject);
  EXPECT_EQ(h.origin, written.origin);
  EXPECT_EQ(h.destination, written.destination);
  EXPECT_EQ(h.dateWritten, written.dateWritten);
  EXPECT_EQ(h.dateText, "14 Mar 93  09:05:06");
}

TEST_F(MsgAreaTest, StoredLayoutIsTheOneTossersRead) {
  auto area = OpenArea();
  Store(*area, SampleHeader(), "Hi\r");
  const std::string data = dir.Read("2.msg");
  ASSERT_GE(data.size(), kMsgHeaderSize);
  EXPECT_EQ(data.substr(0, 21), std::string("TICK (Quarvelt 1.14)\0", 21));
  EXPECT_EQ(data.substr(36, 11), std::string("Karl Meier\0", 11));
  EXPECT_EQ(data.substr(72, 16), std::string("/files/in/a.zip\0", 16));
  EXPECT_EQ(data.substr(144, 20), std::string("14 Mar 93  09:05:06\0", 20));
  struct Word {
    size_t offset;
    uint16_t value;
  };
  for (const Word& w : {Word{166, 7}, Word{168, 1}, Word{172, 240}, Word{174, 100}, Word{176, 1},
                        Word{178, 2}, Word{180, 5}, Word{182, 3}, Word{186, 0x0191}})
    EXPECT_EQ(WordAt(data, w.offset), w.value) << "offset " << w.offset;
  EXPECT_EQ(data.substr(kMsgHeaderSize),
            std::string("\x01INTL 1:100/7 2:240/1\r\x01" "FMPT 3\r\x01TOPT 5\rHi\r\0", 42));
}

TEST_F(MsgAreaTest, KludgesOnlyForPointsThatExist) {
  auto area = OpenArea();
  MsgHeader h = SampleHeader();
  h.origin.point = 0;
  h.destination.point = 0;
  Store(*area, h, "x");
  EXPECT_EQ(dir.Read("2.msg").substr(kMsgHeaderSize),
            std::string("\x01INTL 1:100/7 2:240/1\rx\0", 24));
}

// A message read and written again keeps its text: a LF at its start is
// not taken for part of the control lines' end, and the control line after
// it stays text.
TEST(MessageText, SurvivesBeingWrittenAgain) {
  const std::string texts[] = {
      "\nafter a LF\r", "\n\x01NOT A KLUDGE\r", "\n\n", "\n", "\r\nCR LF\r", "", "plain\r",
  };
  MsgHeader header;
  header.origin = {2, 240, 1, 0};
  header.destination = {2, 240, 2, 0};
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const auto once = DecodeMessage(EncodeMessage(header, text, 0));
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(once->text, text);
    EXPECT_TRUE(once->control.starts_with("\x01INTL 2:240/2 2:240/1\r"));
    const auto twice = DecodeMessage(EncodeMessage(once->header, once->text, 0));
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->text, text);
  }
}

TEST_F(MsgAreaTest, ReadingTakesZonesAndPointsFromKludgesOverHeaderWords) {
  std::string data = StoredMessage("\x01" "FMPT 4\r\x01TOPT 9\r\x01INTL 3:30/300 4:40/400\rText\r");
  data[166] = 33;  // destination node
  data[174] = 31;  // destination net
  data[176] = 1;   // destination zone word, overruled by INTL
  data[182] = 8;   // origin point word, overruled by FMPT
  dir.Write("2.msg", data);
  dir.Write("3.msg", StoredMessage("No kludges\r"));
  std::string plain = dir.Read("3.msg");
  plain[176] = 5;
  plain[178] = 6;
  plain[180] = 7;
  dir.Write("3.msg", plain);

  auto area = OpenArea();
  MsgHeader h;
  area->OpenMsg(2)->Read(&h, 0, 0, nullptr);
  EXPECT_EQ(h.destination, (NodeAddress{3, 31, 33, 9}));
  EXPECT_EQ(h.origin.zone, 4);
  EXPECT_EQ(h.origin.point, 4);
  area->OpenMsg(3)->Read(&h, 0, 0, nullptr);
  EXPECT_EQ(h.destination.zone, 5);
  EXPECT_EQ(h.origin.zone, 6);
  EXPECT_EQ(h.destination.point, 7);
}

TEST_F(MsgAreaTest, TextIsReadFromOffsetForCount) {
  auto area = OpenArea();
  const uint32_t n = Store(*area, SampleHeader(), "0123456789");
  auto message = area->OpenMsg(n);
  std::string text;
  EXPECT_EQ(message->TextLength(), 10u);
  EXPECT_EQ(message->Read(nullptr, 3, 4, &text), 4u);
  EXPECT_EQ(text, "3456");
  text.clear();
  EXPECT_EQ(message->Read(nullptr, 8, 100, &text), 2u);
  EXPECT_EQ(text, "89");
  EXPECT_EQ(message->Read(nullptr, 10, 100, &text), 0u);
}

TEST_F(MsgAreaTest, AppendedTextFollowsTheFirstPart) {
  auto area = OpenArea();
  auto message = area->CreateMsg();
  const MsgHeader h = SampleHeader();
  EXPECT_FALSE(message->Write(true, nullptr, "too early", 9));
  ASSERT_TRUE(message->Write(false, &h, "\x01" "FLAGS DIR\r", 16));
  EXPECT_FALSE(message->Write(false, &h, "header twice", 16));
  ASSERT_TRUE(message->Write(true, nullptr, "Hello\r", 16));
  ASSERT_TRUE(message->Close());
  const std::string data = dir.Read("2.msg");
  EXPECT_EQ(data.substr(data.size() - 18), std::string("\x01" "FLAGS DIR\rHello\r\0", 18));
}

TEST_F(MsgAreaTest, LongTextsAreCutToTheirFields) {
  auto area = OpenArea();
  MsgHeader h = SampleHeader();
  h.toName = std::string(50, 'T');
  h.subject = std::string(100, 'S');
  const uint32_t n = Store(*area, h, "");
  MsgHeader back;
  area->OpenMsg(n)->Read(&back, 0, 0, nullptr);
  EXPECT_EQ(back.toName, std::string(35, 'T'));
  EXPECT_EQ(back.subject, std::string(71, 'S'));
  EXPECT_EQ(back.fromName, h.fromName);
}

TEST_F(MsgAreaTest, MessageWithoutHeaderIsNotStored) {
  auto area = OpenArea();
  auto message = area->CreateMsg();
  EXPECT_FALSE(message->Close());
  EXPECT_TRUE(dir.List().empty());
}

TEST_F(MsgAreaTest, MissingDateTakesTheCurrentTime) {
  auto area = OpenArea();
  MsgHeader h = SampleHeader();
  h.dateWritten = {};
  Store(*area, h, "");
  EXPECT_EQ(dir.Read("2.msg").substr(144, 19), "01 May 24  12:00:00");
}

TEST_F(MsgAreaTest, NewMessagesTakeHighestPlusOneAndNever1) {
  struct Case {
    std::vector<std::string> present;
    uint32_t high;
    std::string created;
  };
  const Case cases[] = {
      {{}, 0, "2.msg"},
      {{"1.msg"}, 1, "2.msg"},
      {{"2.msg", "5.msg"}, 5, "6.msg"},
      {{"3.MSG"}, 3, "4.msg"},
      // Another reader may take 007.msg for message 7: no number at or below it.
      {{"2.msg", "007.msg"}, 2, "8.msg"},
      {{"4294967294.msg"}, 4294967294u, "4294967295.msg"},
  };
  for (const Case& c : cases) {
    TempDir d;
    for (const std::string& name : c.present) d.Write(name, StoredMessage("x"));
    auto area = MsgArea::Open(env, d.path());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->HighMsg(), c.high) << c.created;
    auto message = area->CreateMsg();
    MsgHeader h = SampleHeader();
    ASSERT_TRUE(message->Write(false, &h, "", 0));
    ASSERT_TRUE(message->Close()) << c.created;
    EXPECT_TRUE(d.Exists(c.created)) << c.created;
    EXPECT_EQ(std::to_string(message->number()) + ".msg", c.created);
    EXPECT_EQ(area->HighMsg(), message->number());
  }
}

TEST_F(MsgAreaTest, NoNumberPastTheLargest) {
  dir.Write("4294967295.msg", StoredMessage("x"));
  auto area = OpenArea();
  EXPECT_EQ(area->CreateMsg(), nullptr);
}

TEST_F(MsgAreaTest, NumberTakenMeanwhileIsPassedOver) {
  auto area = OpenArea();
  auto first = area->CreateMsg();
  auto second = area->CreateMsg();
  dir.Write("2.msg", StoredMessage("the tosser was faster"));
  const MsgHeader h = SampleHeader();
  first->Write(false, &h, "first", 5);
  second->Write(false, &h, "second", 6);
  ASSERT_TRUE(second->Close());
  ASSERT_TRUE(first->Close());
  EXPECT_EQ(second->number(), 3u);
  EXPECT_EQ(first->number(), 4u);
  EXPECT_EQ(dir.Read("2.msg"), StoredMessage("the tosser was faster"));
}

TEST_F(MsgAreaTest, FailedWriteLeavesNoMessage) {
  auto area = OpenArea();
  env.SetDiskSpace(100);
  auto message = area->CreateMsg();
  const MsgHeader h = SampleHeader();
  message->Write(false, &h, "text", 4);
  EXPECT_FALSE(message->Close());
  EXPECT_TRUE(dir.List().empty());
  EXPECT_EQ(area->HighMsg(), 0u);
}

TEST_F(MsgAreaTest, KillAndNearestLowerIdentifier) {
  for (const char* name : {"2.msg", "3.msg", "5.msg", "6.msg"}) dir.Write(name, StoredMessage("x"));
  auto area = OpenArea();
  EXPECT_EQ(area->MsgnToUid(5), 5u);
  EXPECT_EQ(area->MsgnToUid(4), 0u);
  EXPECT_EQ(area->UidToMsgn(4, UidMode::kExact), 0u);
  EXPECT_EQ(area->UidToMsgn(4, UidMode::kNearestLower), 3u);
  EXPECT_EQ(area->UidToMsgn(5, UidMode::kNearestLower), 5u);
  EXPECT_EQ(area->UidToMsgn(1, UidMode::kNearestLower), 0u);

  EXPECT_TRUE(area->KillMsg(5));
  EXPECT_FALSE(dir.Exists("5.msg"));
  EXPECT_FALSE(area->KillMsg(5));
  EXPECT_FALSE(area->KillMsg(4));
  EXPECT_EQ(area->OpenMsg(5), nullptr);
  EXPECT_EQ(area->UidToMsgn(5, UidMode::kNearestLower), 3u);
  EXPECT_TRUE(area->KillMsg(6));
  EXPECT_EQ(area->HighMsg(), 3u);
}

TEST_F(MsgAreaTest, NextMsgGivesOnlyNumbersThatAreThere) {
  for (const char* name : {"2.msg", "5.msg", "4294967295.msg"}) dir.Write(name, StoredMessage("x"));
  auto area = OpenArea();
  std::vector<uint32_t> walked;
  for (uint32_t n = area->NextMsg(0); n != 0; n = area->NextMsg(n)) walked.push_back(n);
  EXPECT_EQ(walked, (std::vector<uint32_t>{2, 5, 4294967295u}));
  EXPECT_EQ(area->NextMsg(2), 5u);
  EXPECT_EQ(area->NextMsg(3), 5u);
}

// The walk of a reader that deletes what it handled and keeps its place by
// the identifier of the deleted message.
TEST_F(MsgAreaTest, WalkThatDeletesVisitsEveryMessageOnce) {
  for (const char* name : {"2.msg", "3.msg", "5.msg", "6.msg", "9.msg"})
    dir.Write(name, StoredMessage("x"));
  auto area = OpenArea();
  std::vector<uint32_t> visited;
  for (uint32_t n = 1; n <= area->HighMsg(); ++n) {
    auto message = area->OpenMsg(n);
    if (!message) continue;
    visited.push_back(n);
    if (n == 3 || n == 6 || n == 9) {
      const uint32_t uid = area->MsgnToUid(n);
      message.reset();
      ASSERT_TRUE(area->KillMsg(n));
      n = area->UidToMsgn(uid, UidMode::kNearestLower);
    }
  }
  EXPECT_EQ(visited, (std::vector<uint32_t>{2, 3, 5, 6, 9}));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"2.msg", "5.msg"}));
}

TEST_F(MsgAreaTest, BadFilesAreSkippedOrReadSafely) {
  std::string garbage;
  for (int i = 0; i < 600; ++i) garbage += static_cast<char>((i * 37 + 11) % 256 | 1);
  std::string huge = StoredMessage(std::string(kMaxStoredMessage + 5000, 'A'));
  dir.Write("2.msg", "");
  dir.Write("3.msg", StoredMessage("").substr(0, kMsgHeaderSize - 1));
  dir.Write("4.msg", huge);
  dir.Write("6.msg", garbage);
  dir.Write("7.msg", StoredMessage("no zero byte\r"));
  const std::string kludgeJunk = "\x01" "INTL garbage\r\x01" "FMPT 99999\r\x01TOPT\rok";
  dir.Write("8.msg", StoredMessage(kludgeJunk + std::string("\0junk", 5), 0x20));
  dir.Write("0.MSG", StoredMessage("x"));
  dir.Write("x.MSG", StoredMessage("x"));
  dir.Write("12.msg.bak", StoredMessage("x"));
  dir.Write("99999999999.msg", StoredMessage("x"));
  std::filesystem::create_directory(dir / "5.MSG");
  std::filesystem::create_directory(dir / "20.msg");

  auto area = OpenArea();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->HighMsg(), 8u);
  EXPECT_EQ(area->OpenMsg(2), nullptr);
  EXPECT_EQ(area->OpenMsg(3), nullptr);
  EXPECT_EQ(area->OpenMsg(5), nullptr);
  EXPECT_EQ(area->OpenMsg(0), nullptr);

  auto big = area->OpenMsg(4);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->TextLength(), kMaxStoredMessage - kMsgHeaderSize);
  std::string text;
  EXPECT_EQ(big->Read(nullptr, 0, 8192, &text), 8192u);

  MsgHeader h;
  auto junk = area->OpenMsg(6);
  ASSERT_TRUE(junk);
  junk->Read(&h, 0, 0, nullptr);
  EXPECT_LE(h.fromName.size(), 35u);
  EXPECT_LE(h.subject.size(), 71u);
  EXPECT_EQ(junk->control().size() + junk->TextLength(), garbage.size() - kMsgHeaderSize);

  text.clear();
  area->OpenMsg(7)->Read(&h, 0, 8192, &text);
  EXPECT_EQ(text, "no zero byte\r");
  EXPECT_EQ(h.fromName, "Alice");

  text.clear();
  area->OpenMsg(8)->Read(&h, 0, 8192, &text);
  EXPECT_EQ(text, "ok");
  EXPECT_EQ(h.attributes, 0x20u);
  EXPECT_EQ(h.origin, NodeAddress{});
  EXPECT_EQ(h.destination, NodeAddress{});

  // The first new number stays clear of every name that looks like one.
  auto message = area->CreateMsg();
  const MsgHeader sample = SampleHeader();
  message->Write(false, &sample, "", 0);
  ASSERT_TRUE(message->Close());
  EXPECT_EQ(message->number(), 9u);
}

TEST_F(MsgAreaTest, LowerCaseNameWinsOverUpperCase) {
  dir.Write("2.MSG", StoredMessage("upper"));
  dir.Write("2.msg", StoredMessage("lower"));
  auto area = OpenArea();
  std::string text;
  area->OpenMsg(2)->Read(nullptr, 0, 100, &text);
  EXPECT_EQ(text, "lower");
}

TEST_F(MsgAreaTest, OpenNeedsAnExistingDirectory) {
  dir.Write("file", "x");
  EXPECT_EQ(MsgArea::Open(env, ""), nullptr);
  EXPECT_EQ(MsgArea::Open(env, dir / "missing/"), nullptr);
  EXPECT_EQ(MsgArea::Open(env, dir / "file"), nullptr);
  dir.MakeDir("net");
  auto area = MsgArea::Open(env, dir / "net");
  ASSERT_TRUE(area);
  EXPECT_EQ(area->directory(), dir / "net/");
}

TEST(PackedDateTest, PacksAndPrintsTheStoredForms) {
  const PackedDate p = PackDate(Clock(1993, 3, 14, 9, 5, 7));
  EXPECT_EQ(p.date, 14 | 3 << 5 | 13 << 9);
  EXPECT_EQ(p.time, 3 | 5 << 5 | 9 << 11);
  EXPECT_EQ(DateText(p), "14 Mar 93  09:05:06");
  EXPECT_EQ(ParseDateText("14 Mar 93  09:05:06"), p);
  EXPECT_EQ(ParseDateText("01 Jan 05  23:59:58"), PackDate(Clock(2005, 1, 1, 23, 59, 58)));
  EXPECT_EQ(PackDate(Clock(1970, 6, 1, 0, 0, 0)).date >> 9, 0);
  for (const char* bad : {"", "garbage", "31 Feb 93  00:00:00", "14 Xyz 93  09:05:06",
                          "14 Mar 93  25:05:06"})
    EXPECT_FALSE(ParseDateText(bad)) << bad;
}

}  // namespace
}  // namespace qv
