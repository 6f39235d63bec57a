#include "core/buf_file.h"

#include <gtest/gtest.h>

#include "platform/posix_env.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

Lines ReadAllLines(BufFile& f, size_t maxLength) {
  Lines lines;
  while (auto line = f.ReadLine(maxLength)) lines.push_back(*line);
  return lines;
}

class BufFileTest : public ::testing::Test {
 protected:
  BufFile OpenWith(const std::string& contents) {
    dir_.Write("f", contents);
    return BufFile::Open(env_, dir_ / "f", OpenMode::kRead);
  }
  test::TempDir dir_;
  PosixEnv env_;
};

struct LineCase {
  const char* name;
  std::string contents;
  size_t maxLength;
  Lines lines;
};

TEST_F(BufFileTest, ReadLineRules) {
  const std::string thousand(1000, 'x');
  const LineCase cases[] = {
      {"plain", "one\ntwo\n", 100, {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", 100, {"one", "two"}},
      {"CR CR LF", "one\r\r\ntwo\n", 100, {"one", "two"}},
      {"no last LF", "one\ntwo", 100, {"one", "two"}},
      {"empty lines", "\n\none\n\n", 100, {"", "", "one", ""}},
      {"only CR LF", "\r\n", 100, {""}},
      {"CR inside", "a\rb\n", 100, {"a\rb"}},
      // The end of the file ends the last line as a line feed would.
      {"CR at end without LF", "abc\r", 100, {"abc"}},
      {"CRs at end without LF", "one\ntwo\r\r", 100, {"one", "two"}},
      {"800 of 1000", thousand + "\nnext\n", 800,
       {std::string(800, 'x'), std::string(200, 'x'), "next"}},
      // A line of exactly the maximum leaves its line feed for the next call.
      {"exactly max", "abc\nd\n", 3, {"abc", "", "d"}},
      {"empty file", "", 100, {}},
      {"NUL bytes", std::string("a\0b\n", 4), 100, {std::string("a\0b", 3)}},
  };
  for (const LineCase& c : cases) {
    BufFile f = OpenWith(c.contents);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(ReadAllLines(f, c.maxLength), c.lines) << c.name;
    EXPECT_EQ(f.ReadLine(c.maxLength), std::nullopt) << c.name;
  }
}

TEST_F(BufFileTest, LinesAcrossBufferRefills) {
  std::string contents;
  Lines expected;
  for (int i = 0; i < 400; ++i) {
    expected.push_back("line " + std::to_string(i) + std::string(i % 37, '-'));
    contents += expected.back() + "\r\n";
  }
  BufFile f = OpenWith(contents);
  EXPECT_EQ(ReadAllLines(f, 2000), expected);
}

TEST_F(BufFileTest, PositionIsThatOfTheFileAfterTheBuffer) {
  BufFile f = OpenWith("first\n" + std::string(3000, 'y'));
  EXPECT_EQ(f.Position(), 0);
  EXPECT_EQ(f.ReadLine(100), "first");
  EXPECT_EQ(f.Position(), 1024);
  EXPECT_EQ(f.Size(), 3006);
}

TEST_F(BufFileTest, SeekEmptiesTheBuffer) {
  BufFile f = OpenWith("first\nsecond\nthird\n");
  EXPECT_EQ(f.ReadLine(100), "first");
  EXPECT_EQ(f.Seek(0, SeekOrigin::kStart), 0);
  EXPECT_EQ(f.ReadLine(100), "first");
  EXPECT_EQ(f.Seek(6, SeekOrigin::kStart), 6);
  EXPECT_EQ(f.ReadLine(100), "second");
  // From the current position of the file, which is past the buffered data.
  EXPECT_EQ(f.Seek(-6, SeekOrigin::kCurrent), 13);
  EXPECT_EQ(f.ReadLine(100), "third");
  EXPECT_EQ(f.Seek(-3, SeekOrigin::kEnd), 16);
  EXPECT_EQ(f.ReadLine(100), "rd");
  EXPECT_EQ(f.Seek(0, static_cast<SeekOrigin>(3)), 0);
}

TEST_F(BufFileTest, ReadBlockTakesTheBufferThenTheFile) {
  std::string contents;
  for (int i = 0; i < 3000; ++i) contents += static_cast<char>('a' + i % 26);
  BufFile f = OpenWith("hdr\n" + contents);
  EXPECT_EQ(f.ReadLine(10), "hdr");
  std::string block(10, '\0');
  ASSERT_EQ(f.Read(block.data(), block.size()), 10u);
  EXPECT_EQ(block, contents.substr(0, 10));
  std::string rest(5000, '\0');
  ASSERT_EQ(f.Read(rest.data(), rest.size()), 2990u);
  EXPECT_EQ(rest.substr(0, 2990), contents.substr(10));
  EXPECT_EQ(f.Read(rest.data(), 1), 0u);
}

TEST_F(BufFileTest, WriteAndPrintGoStraightToTheFile) {
  BufFile f = BufFile::Open(env_, dir_ / "out", OpenMode::kWriteTruncate);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("abc"), 3u);
  EXPECT_EQ(dir_.Read("out"), "abc");
  const std::string big(3000, 'z');
  EXPECT_EQ(f.Print("%s %d\r\n", big.c_str(), 42), 3005u);
  EXPECT_EQ(dir_.Read("out"), "abc" + big + " 42\r\n");
  EXPECT_FALSE(f.WriteFailed());
}

TEST_F(BufFileTest, AppendAndTruncateModes) {
  dir_.Write("log", "old\r\n");
  {
    BufFile f = BufFile::Open(env_, dir_ / "log", OpenMode::kWriteAppend);
    f.Write("new\r\n");
  }
  EXPECT_EQ(dir_.Read("log"), "old\r\nnew\r\n");
  BufFile f = BufFile::Open(env_, dir_ / "log", OpenMode::kWriteTruncate);
  EXPECT_EQ(f.Size(), 0);
}

TEST_F(BufFileTest, AbsentAndClosedStreamsDoNothing) {
  BufFile missing = BufFile::Open(env_, dir_ / "missing", OpenMode::kRead);
  EXPECT_EQ(missing.status(), OpenStatus::kMissing);
  BufFile closed = OpenWith("data\n");
  closed.Close();
  BufFile defaulted;
  for (BufFile* f : {&missing, &closed, &defaulted}) {
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->ReadLine(100), std::nullopt);
    char buffer[8];
    EXPECT_EQ(f->Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(f->Write("x", 1), 0u);
    EXPECT_EQ(f->Print("%d", 1), 0u);
    EXPECT_EQ(f->Position(), 0);
    EXPECT_EQ(f->Seek(0, SeekOrigin::kStart), 0);
    EXPECT_EQ(f->Size(), 0);
    EXPECT_FALSE(f->Sync());
    EXPECT_EQ(f->handle(), nullptr);
    f->Close();
  }
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"f"});
}

TEST(BufFileFaults, HeldFileAndFullDisk) {
  test::TempDir dir;
  test::FakeEnv env;
  env.Hold(dir / "held");
  EXPECT_EQ(BufFile::Open(env, dir / "held", OpenMode::kRead).status(), OpenStatus::kHeld);
  env.SetDiskSpace(4);
  BufFile f = BufFile::Open(env, dir / "out", OpenMode::kWriteTruncate);
  EXPECT_EQ(f.Write("abcdef"), 4u);
  EXPECT_TRUE(f.WriteFailed());
  EXPECT_EQ(f.Print("%s", "more"), 0u);
}

TEST(BufFileFaults, ReadErrorIsToldFromTheEndOfTheFile) {
  test::TempDir dir;
  dir.Write("f", "line one\nline two\n");
  test::FakeEnv env;
  BufFile clean = BufFile::Open(env, dir / "f", OpenMode::kRead);
  while (clean.ReadLine(100)) {
  }
  EXPECT_FALSE(clean.ReadFailed());

  BufFile f = BufFile::Open(env, dir / "f", OpenMode::kRead);
  env.FailOperation(1, test::FakeEnv::kFaultRead);
  EXPECT_EQ(f.ReadLine(100), std::nullopt);
  EXPECT_TRUE(f.ReadFailed());
  char block[4];
  env.FailOperation(1, test::FakeEnv::kFaultRead);
  BufFile g = BufFile::Open(env, dir / "f", OpenMode::kRead);
  EXPECT_EQ(g.Read(block, sizeof block), 0u);
  EXPECT_TRUE(g.ReadFailed());
}

}  // namespace
}  // namespace qv
