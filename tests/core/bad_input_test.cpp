// Random bytes into every parser of the foundation. Each input sits in a heap
// block of exactly its own size, so a read past its end is caught by the
// address sanitizer build; the checks below catch results that make no sense.
#include <memory>
#include <random>
#include <string_view>

#include <gtest/gtest.h>

#include "core/buf_file.h"
#include "core/node_address.h"
#include "core/text.h"
#include "platform/posix_env.h"
#include "platform/wildcard.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Random lengths and bytes, weighted towards the characters the parsers
// look for so that inputs get past the first check.
class RandomInputs {
 public:
  explicit RandomInputs(uint32_t seed) : random_(seed) {}
  std::unique_ptr<char[]> Next(size_t& length) {
    static constexpr char kInteresting[] = "0123456789:/.\r\n\t \x1a*?\\";
    length = random_() % 40;
    auto bytes = std::make_unique<char[]>(length);
    for (size_t i = 0; i < length; ++i)
      bytes[i] = random_() % 2 ? kInteresting[random_() % (sizeof kInteresting - 1)]
                               : static_cast<char>(random_());
    return bytes;
  }

 private:
  std::mt19937 random_;
};

TEST(BadInput, ParseAddressNeverOverreads) {
  RandomInputs inputs(7);
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    size_t length;
    const auto bytes = inputs.Next(length);
    const auto address = ParseAddress(std::string_view(bytes.get(), length));
    if (!address) continue;
    ++parsed;
    // Whatever parsed must come back unchanged from its own text form.
    EXPECT_EQ(ParseAddress(FormatAddress(*address)).value_or(NodeAddress{-9, -9, -9, -9}),
              *address);
  }
  EXPECT_GT(parsed, 0);
}

TEST(BadInput, SplitWordsGivesOnlyWholeWords) {
  RandomInputs inputs(8);
  for (int i = 0; i < 20000; ++i) {
    size_t length;
    const auto bytes = inputs.Next(length);
    const std::string_view line(bytes.get(), length);
    for (std::string_view separators : {kConfigSeparators, kBlankTab}) {
      const size_t limit = 1 + i % 12;
      const auto words = SplitWords(line, separators, limit);
      EXPECT_LE(words.size(), limit);
      size_t total = 0;
      for (const std::string& w : words) {
        EXPECT_FALSE(w.empty());
        EXPECT_EQ(w.find_first_of(separators), std::string::npos);
        total += w.size();
      }
      EXPECT_LE(total, length);
    }
  }
}

TEST(BadInput, WildcardsAndNamesNeverOverread) {
  RandomInputs inputs(9);
  for (int i = 0; i < 20000; ++i) {
    size_t patternLength, nameLength;
    const auto pattern = inputs.Next(patternLength);
    const auto name = inputs.Next(nameLength);
    WildcardMatch(std::string_view(pattern.get(), patternLength),
                  std::string_view(name.get(), nameLength));
    std::string base;
    if (SafeBaseName(std::string_view(name.get(), nameLength), base)) {
      EXPECT_EQ(base.find_first_of("\\/:"), std::string::npos);
      EXPECT_NE(base, "..");
    }
  }
}

TEST(BadInput, ReadLineDeliversEveryByteOnce) {
  test::TempDir dir;
  PosixEnv env;
  std::mt19937 random(10);
  for (int round = 0; round < 50; ++round) {
    std::string contents(random() % 5000, '\0');
    for (char& c : contents) c = random() % 4 == 0 ? "\r\n"[random() % 2] : static_cast<char>(random());
    dir.Write("f", contents);
    BufFile f = BufFile::Open(env, dir / "f", OpenMode::kRead);
    const size_t limit = 1 + random() % 1500;
    size_t delivered = 0;
    while (auto line = f.ReadLine(limit)) {
      EXPECT_LE(line->size(), limit);
      EXPECT_EQ(line->find('\n'), std::string::npos);
      delivered += line->size();
    }
    // Only line feeds and the carriage returns before them are dropped.
    size_t kept = 0;
    for (char c : contents) kept += c != '\n' && c != '\r';
    EXPECT_GE(delivered, kept);
    EXPECT_LE(delivered, contents.size());
  }
}

}  // namespace
}  // namespace qv
