// The import reads each fixture as the fidoconfig library reads it: what it
// reads is what the library's own tparser printed for the same files (the
// recording beside them) and, where QV_TPARSER names a tparser, what that
// prints now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "import/fidoconfig_reader.h"
#include "import/tparser_dump.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

const char* const kFixtures[] = {"husky_node", "link_rights"};

std::string FixtureDir(const std::string& name) {
  return std::string(QV_SOURCE_DIR) + "/tests/import/fixtures/" + name;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The setup read with NODE (its one outside variable) set to node.
FidoNode ReadFixture(const std::string& name, const std::string& node) {
  NodeFidoconfigFiles files(DefaultEnv(), [&](const std::string& variable) {
    return variable == "NODE" ? std::optional<std::string>(node) : std::nullopt;
  });
  ImportNotes notes;
  FidoNode read;
  const bool ok = ReadFidoconfig(files, FixtureDir(name) + "/config", read, notes);
  std::string noted;
  for (const ImportNote& note : notes.all())
    if (note.kind == NoteKind::kError) noted += FormatNote(note) + "\n";
  EXPECT_TRUE(ok) << noted;
  return read;
}

class TparserComparison : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Recorded() const {
    return ReadFile(FixtureDir(GetParam()) + "/config.tparser.txt");
  }
};

TEST_P(TparserComparison, ImportReadsWhatTheRecordingShows) {
  const std::string recorded = FactsOfTparserDump(Recorded());
  ASSERT_NE(recorded.find("\narea "), std::string::npos) << "the recording shows no file area";
  EXPECT_EQ(FactsOfFidoNode(ReadFixture(GetParam(), "@NODE@")), recorded);
}

// Makes the recording again with a tparser of the library, in a node laid out
// with the directories the library insists are there.
TEST_P(TparserComparison, LiveTparserPrintsTheRecording) {
  const char* named = std::getenv("QV_TPARSER");
  if (!named || !*named) GTEST_SKIP() << "QV_TPARSER names no tparser of the fidoconf library";
  // It runs in the node's directory, so a path is taken from where the tests started.
  const std::string tparser = std::string(named).find('/') == std::string::npos
                                  ? std::string(named)
                                  : std::filesystem::absolute(named).string();
  const std::string recorded = FactsOfTparserDump(Recorded());
  TempDir dir;
  const std::string node = dir.path().substr(0, dir.path().size() - 1);
  std::istringstream facts(recorded);
  for (std::string line; std::getline(facts, line);)
    if (line.rfind("path ", 0) == 0 && line.find("@NODE@") != std::string::npos)
      std::filesystem::create_directories(ReplaceAll(line.substr(line.find("@NODE@")), "@NODE@", node));
  dir.MakeDir("tmp");

  const ProcessResult run =
      RunProgram({tparser, "-Dmodule=htick", FixtureDir(GetParam()) + "/config"}, dir.path(),
                 {"NODE=" + node, "TMPDIR=" + node + "/tmp"}, 60);
  const std::string printed =
      ReplaceAll(ReplaceAll(run.out, node, "@NODE@"), FixtureDir(GetParam()), "@FIXTURES@");
  // A tparser that is named but does not run fails here, never skips: its
  // exit code says little (it is 1 for a setup it only warns about).
  ASSERT_NE(printed.find("=== FileAreas ==="), std::string::npos)
      << tparser << " did not read the setup through (exit code " << run.exitCode << "):\n"
      << run.out << run.err;
  const std::string live = FactsOfTparserDump(printed);
  EXPECT_EQ(live, recorded);
  if (live != recorded) {
    const std::string kept = std::string(QV_BIN_DIR) + "/tparser-live-" + GetParam() + ".txt";
    WriteFile(kept, printed);
    ADD_FAILURE() << "what tparser prints now is in " << kept;
  }
  EXPECT_EQ(ReplaceAll(FactsOfFidoNode(ReadFixture(GetParam(), node)), node, "@NODE@"), live);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TparserComparison, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace qv::test
