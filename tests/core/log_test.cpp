#include "core/log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// What the log echoed on the console.
class Console {
 public:
  Console() : file_(std::tmpfile()) {}
  ~Console() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  std::FILE* file_;
};

class LogTest : public ::testing::Test {
 protected:
  LogTest() : log_(env_, console_.file()) {}
  test::TempDir dir_;
  test::FakeEnv env_;
  Console console_;
  Log log_;
};

TEST(LogStamp, TurnOfTheCentury) {
  EXPECT_EQ(LogStamp(ClockFromLocal({1999, 12, 31, 23, 59, 59})), "31.12.99 23.59");
  EXPECT_EQ(LogStamp(ClockFromLocal({2000, 1, 1, 0, 0, 0})), "01.01.00 00.00");
  EXPECT_EQ(LogStamp(ClockFromLocal({1993, 3, 14, 9, 5, 0})), "14.03.93 09.05");
}

// The stamp of a real clock reading follows TZ.
TEST(LogStamp, SystemTimeInAFixedZone) {
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  setenv("TZ", "JST-9", 1);
  tzset();
  EXPECT_EQ(LogStamp(ClockFromUnix(946652340)), "31.12.99 23.59");  // 14:59 UTC
  EXPECT_EQ(LogStamp(ClockFromUnix(946652400)), "01.01.00 00.00");
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(LogStamp(ClockFromUnix(946684740)), "31.12.99 23.59");
  if (saved) setenv("TZ", old.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(LogTest, FileGetsStampAndCrLfConsoleGetsLf) {
  ASSERT_TRUE(log_.Open(dir_ / "QUARVELT.LOG"));
  env_.SetNow(ClockFromLocal({1999, 12, 31, 23, 59, 0}));
  log_.Message("Processing file '%s' in area '%s'", "FOO.ZIP", "FILES");
  env_.SetNow(ClockFromLocal({2000, 1, 1, 0, 0, 30}));
  log_.Line("  is from unknown system 2:5020/1");
  EXPECT_EQ(dir_.Read("QUARVELT.LOG"),
            "31.12.99 23.59 Processing file 'FOO.ZIP' in area 'FILES'\r\n"
            "01.01.00 00.00   is from unknown system 2:5020/1\r\n");
  EXPECT_EQ(console_.text(),
            "Processing file 'FOO.ZIP' in area 'FILES'\n"
            "  is from unknown system 2:5020/1\n");
}

TEST_F(LogTest, AppendsToAnExistingLog) {
  dir_.Write("QUARVELT.LOG", "earlier line\r\n");
  ASSERT_TRUE(log_.Open(dir_ / "QUARVELT.LOG"));
  env_.SetNow(0);
  log_.Message("x");
  EXPECT_EQ(dir_.Read("QUARVELT.LOG"), "earlier line\r\n01.01.68 00.00 x\r\n");
}

TEST_F(LogTest, NothingAnywhereWithoutAnOpenLog) {
  log_.Message("lost %d", 1);
  log_.Line("lost too");
  EXPECT_EQ(console_.text(), "");
  ASSERT_TRUE(log_.Open(dir_ / "QUARVELT.LOG"));
  log_.Close();
  log_.Message("after close");
  EXPECT_EQ(console_.text(), "");
  EXPECT_EQ(dir_.Read("QUARVELT.LOG"), "");
}

TEST_F(LogTest, MessagesAreCutAt119Characters) {
  ASSERT_TRUE(log_.Open(dir_ / "QUARVELT.LOG"));
  env_.SetNow(0);
  const std::string longText(300, 'm');
  log_.Message("%s", longText.c_str());
  log_.Line(std::string(119, 'k'));
  EXPECT_EQ(dir_.Read("QUARVELT.LOG"), "01.01.68 00.00 " + std::string(119, 'm') + "\r\n" +
                                           "01.01.68 00.00 " + std::string(119, 'k') + "\r\n");
  EXPECT_EQ(console_.text(), std::string(119, 'm') + "\n" + std::string(119, 'k') + "\n");
}

TEST_F(LogTest, HeldLogGivesUpWithinTheBound) {
  env_.Hold(dir_ / "QUARVELT.LOG");
  EXPECT_FALSE(log_.Open(dir_ / "QUARVELT.LOG"));
  EXPECT_FALSE(log_.IsOpen());
  EXPECT_LE(env_.slept(), std::chrono::seconds(10));
}

TEST_F(LogTest, FailedWritesAreIgnored) {
  ASSERT_TRUE(log_.Open(dir_ / "QUARVELT.LOG"));
  env_.SetDiskSpace(0);
  log_.Message("disk is full");
  EXPECT_EQ(console_.text(), "disk is full\n");
  EXPECT_EQ(dir_.Read("QUARVELT.LOG"), "");
}

TEST(StatusText, HeaderBeforeTheFirstLineOnly) {
  StatusText status;
  EXPECT_TRUE(status.empty());
  status.Add("Received %d file(s)", 2);
  status.AddLine("second");
  EXPECT_EQ(status.text(), "QUARVELT Status Mail:\r\n\r\nReceived 2 file(s)\r\nsecond\r\n");
  status.Clear();
  status.AddLine("again");
  EXPECT_EQ(status.text(), "QUARVELT Status Mail:\r\n\r\nagain\r\n");
}

TEST(StatusText, LinesPastTheCapacityAreDroppedWhole) {
  StatusText status;
  const std::string line(1000, 's');
  for (int i = 0; i < 40; ++i) status.AddLine(line);
  // Per-file lines leave the summary's reserve free.
  EXPECT_LE(status.text().size(), StatusText::kCapacity - StatusText::kSummaryReserve);
  EXPECT_EQ(status.text().size(), 25 + 28 * 1002u);
  EXPECT_EQ(status.text().substr(status.text().size() - 4), "ss\r\n");
}

}  // namespace
}  // namespace qv
