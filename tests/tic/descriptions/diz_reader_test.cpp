/*
 * Builds archives in memory or on disk and checks which description ReadArchiveDescription finds
 * in them, and that damaged, encrypted or oversized ones give none or a bounded one. Most tests go
 * through DescriptionOf, which hands over the whole text as the range to read; others pass a part
 * of a larger buffer or a path. Tests that need a description found are skipped in a build without
 * libarchive.
 */
#include "tic/descriptions/diz_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "support/test_archives.h"

namespace qv {
namespace {

using test::ArchiveBytes;
using test::ArchiveKind;
using test::ArchiveMember;

// The first line is expected back as the description and the second as the only long line, both
// without their line ends.
constexpr const char* kDiz = "Quarvelt Demo Kit 1.0\r\nA file to test with\r\n";

#ifndef QV_HAVE_LIBARCHIVE
// A macro rather than a function, because GTEST_SKIP returns from the function it stands in, which
// must be the test itself.
#define SKIP_WITHOUT_LIBARCHIVE() GTEST_SKIP() << "built without libarchive"
#else
#define SKIP_WITHOUT_LIBARCHIVE()
#endif

std::optional<ArchiveDescription> DescriptionOf(const std::string& bytes,
                                                const DizLimits& limits = {}) {
  BufFile data = BufFile::FromBytes(bytes);
  return ReadArchiveDescription(data, bytes.size(), limits);
}

std::string TarMember(const std::string& name, const std::string& data) {
  std::string member = test::TarHeader(name, data.size()) + data;
  // Tar members fill whole blocks of 512 bytes. With kDiz, 512 bytes of header and 44 of data make
  // 556, which is rounded up to 1024; a length that already fits stays as it is.
  member.resize((member.size() + 511) / 512 * 512, '\0');
  return member;
}

TEST(ReadArchiveDescription, EveryFormatGivesItsDescription) {
  SKIP_WITHOUT_LIBARCHIVE();
  const std::vector<ArchiveMember> members = {
      {"README.TXT", std::string(5000, 'r')}, {"file_id.diz", kDiz}, {"PROG.EXE", "MZ"}};
  for (const ArchiveKind kind :
       {ArchiveKind::kZipDeflate, ArchiveKind::kZipStored, ArchiveKind::k7Zip, ArchiveKind::kTar}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto found = DescriptionOf(ArchiveBytes(kind, members));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->description, "Quarvelt Demo Kit 1.0");
    EXPECT_EQ(found->longLines, std::vector<std::string>{"A file to test with"});
  }
}

TEST(ReadArchiveDescription, OnlyADescriptionAtTheTopCounts) {
  SKIP_WITHOUT_LIBARCHIVE();
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"FILE_ID.DIZ", true}, {"./File_Id.Diz", true}, {"DESC.SDI", true},
               {"docs/FILE_ID.DIZ", false}, {"../FILE_ID.DIZ", false},
               {"/etc/FILE_ID.DIZ", false}, {"FILE_ID.DIZ.txt", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = DescriptionOf(ArchiveBytes(ArchiveKind::kZipDeflate, {{c.name, kDiz}}));
    EXPECT_EQ(found.has_value(), c.found);
    if (found) {
      // The name is reported as stored, with its case and any leading "./", although neither
      // matters for the match.
      EXPECT_EQ(found->member, c.name);
    }
  }
}

TEST(ReadArchiveDescription, ReadsTheRangeItIsGivenAndPutsThePositionBack) {
  SKIP_WITHOUT_LIBARCHIVE();
  const std::string zip = ArchiveBytes(ArchiveKind::kZipDeflate, {{"FILE_ID.DIZ", kDiz}});
  // As an entry of a ZRP archive: other bytes before and after it.
  BufFile data = BufFile::FromBytes(std::string(100, 'h') + zip + std::string(300, 't'));
  // The range starts at the current position and not at the start of the buffer, so the seek is
  // part of the call's input.
  data.Seek(100, SeekOrigin::kStart);
  const auto found = ReadArchiveDescription(data, zip.size());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->description, "Quarvelt Demo Kit 1.0");
  EXPECT_EQ(data.Position(), 100);
}

TEST(ReadArchiveDescription, HostileArchivesGiveNone) {
  SKIP_WITHOUT_LIBARCHIVE();
  std::vector<ArchiveMember> many;
  for (int i = 0; i < 30; ++i) many.push_back({"F" + std::to_string(i), "x"});
  // The description is the 31st member, so a bound of 20 members ends the search before reaching
  // it.
  many.push_back({"FILE_ID.DIZ", kDiz});
  const std::string zip = ArchiveBytes(ArchiveKind::kZipDeflate, {{"FILE_ID.DIZ", kDiz}});
  struct Case {
    const char* what;
    std::string bytes;
    DizLimits limits;
  } cases[] = {
      {"not an archive", "just some text, no archive at all", {}},
      {"cut off", zip.substr(0, zip.size() / 2), {}},
      {"encrypted", ArchiveBytes(ArchiveKind::kZipEncrypted, {{"FILE_ID.DIZ", kDiz}}), {}},
      {"more members than looked at", ArchiveBytes(ArchiveKind::kTar, many), {.members = 20}},
      {"more bytes than read", ArchiveBytes(ArchiveKind::kZipStored, many), {.archiveBytes = 64}},
      {"a member claiming 4 GiB that are not there",
       test::TarHeader("BIG.DAT", uint64_t{4} << 30) + TarMember("FILE_ID.DIZ", kDiz), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DescriptionOf(c.bytes, c.limits));
  }
  // Within the default bounds the same archives are read.
  EXPECT_TRUE(DescriptionOf(cases[3].bytes));
  EXPECT_TRUE(DescriptionOf(cases[4].bytes));
}

TEST(ReadArchiveDescription, AZipBombDescriptionIsReadOnlyToItsBound) {
  SKIP_WITHOUT_LIBARCHIVE();
  // 64 MiB of one repeated line packs into a few hundred kilobytes.
  std::string huge;
  huge.reserve(64 << 20);
  while (huge.size() < (64u << 20)) huge += "Bomb line of a description that never ends\r\n";
  const std::string zip = ArchiveBytes(ArchiveKind::kZipDeflate, {{"FILE_ID.DIZ", huge}});
  // Makes sure the input is what the test is about: packed to less than a hundredth of its size.
  ASSERT_LT(zip.size(), huge.size() / 100);
  const auto found = DescriptionOf(zip);
  ASSERT_TRUE(found);
  // One less than the bound, because the first line went into the description.
  EXPECT_EQ(found->longLines.size(), kDizMaxLines - 1);
}

TEST(ReadArchiveDescription, ALargeMemberBeforeTheDescriptionIsPassedOver) {
  SKIP_WITHOUT_LIBARCHIVE();
  // A 4 GiB member really there, as a sparse file: it is seeked over, not
  // read, so its size neither hits the byte bound nor takes time.
  test::TempDir dir;
  const std::string path = dir / "BIG.TAR";
  {
    // The stream lives in a block of its own, so the file is complete and closed before it is read
    // below.
    std::ofstream out(path, std::ios::binary);
    out << test::TarHeader("BIG.DAT", uint64_t{4} << 30);
    // Skips the 512 bytes of the header and the 4 GiB of data without writing them. 4 GiB is a
    // multiple of 512, so the next member starts right here without padding. The 1024 zero bytes
    // after that member end the archive.
    out.seekp((uint64_t{4} << 30) + 512);
    out << TarMember("FILE_ID.DIZ", kDiz) << std::string(1024, '\0');
  }
  // The bound of 1 MiB is far below the size of the large member, so counting the skipped bytes
  // would make this fail.
  const auto found = ReadArchiveDescription(DefaultEnv(), path, {.archiveBytes = 1 << 20});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->description, "Quarvelt Demo Kit 1.0");
}

// Needs no skip: none is the right answer with or without libarchive.
TEST(ReadArchiveDescription, APathThatIsNoFileGivesNone) {
  test::TempDir dir;
  EXPECT_FALSE(ReadArchiveDescription(DefaultEnv(), dir / "missing.zip"));
  EXPECT_FALSE(ReadArchiveDescription(DefaultEnv(), dir.path()));
}

}  // namespace
}  // namespace qv
