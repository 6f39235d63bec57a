// A TICK on a disk that fills up part way, then, once there is room again,
// the next TICK: together they end as one TICK on an empty disk would, with
// every file listed, recorded and sent to every link once, whichever write
// the disk ran out at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <utility>

#include "app/run_sequence.h"
#include "archive/zrp_format.h"
#include "core/buf_file.h"
#include "core/msg_base.h"
#include "e2e/tick_node.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "support/fake_env.h"

namespace qv::test {
namespace {

// 2:240/2 takes control files, 3 the bare file, 4 a ZRP archive, 5 a
// netmail attach.
const char* const kAreas =
    "Area TESTAREA @areas/test/ Test_files -C -$TEST.DUP 2:240/1 2:240/2 N2:240/3 P2:240/4 "
    "D2:240/5\r\n";

// What the runs left, with clock-made names blanked.
struct Ending {
  std::vector<std::string> list;  // sorted: the order files were taken in may differ
  std::vector<std::string> dupes;  // entries, sorted alike
  std::map<std::string, std::vector<std::string>> sent;  // by link: what reached it
  std::vector<std::string> leftovers;                    // records, new versions, flags

  friend bool operator==(const Ending&, const Ending&) = default;
};

std::vector<std::string> ArchiveFiles(const std::string& path) {
  std::vector<std::string> files;
  BufFile archive = BufFile::Open(DefaultEnv(), path, OpenMode::kRead);
  if (ZrpReadVersion(archive) != ZrpVersionCheck::kAccepted) return {"<not an archive>"};
  for (;;) {
    ZrpEntryHeader entry = ZrpReadEntry(archive, [](const std::string&) {});
    if (entry.status == ZrpEntryStatus::kEnd) return files;
    const auto length = ZrpReadDataLength(archive);
    if (entry.status != ZrpEntryStatus::kEntry || !length) return {"<cut off>"};
    files.push_back(entry.tic.file.value_or(""));
    ZrpSkipData(archive, *length);
  }
}

Ending Judge(const TickNode& node) {
  Ending end;
  const TempDir& dir = node.dir();
  if (dir.Exists("areas/test/FILES.BBS")) end.list = SplitCrLf(dir.Read("areas/test/FILES.BBS"));
  std::sort(end.list.begin(), end.list.end());
  const std::string dupes = dir.Exists("dupes/TEST.DUP") ? dir.Read("dupes/TEST.DUP") : "";
  for (size_t at = 0; at + 8 <= dupes.size(); at += 8) end.dupes.push_back(dupes.substr(at, 8));
  std::sort(end.dupes.begin(), end.dupes.end());
  static const std::regex clockNames("TK[A-Z0-9]{6}");
  for (const int link : {2, 3, 4}) {
    for (const std::string& line : node.FlowLines(link)) {
      const std::string path = line.substr(line[0] == '^' ? 1 : 0);
      auto& sent = end.sent[std::to_string(link)];
      if (path.ends_with(".ZRP"))
        for (const std::string& file : ArchiveFiles(path)) sent.push_back("zrp " + file);
      else
        sent.push_back(std::regex_replace(BaseNameOf(path), clockNames, "#"));
    }
  }
  for (const StoredMsg& message : node.Netmail())
    if (message.attributes & kMsgFileAttached)
      end.sent["5"].push_back(BaseNameOf(message.subject));
  for (auto& [link, files] : end.sent) std::sort(files.begin(), files.end());
  for (const char* sub : {"hold", "areas/test", "dupes", "out/outbound", "netmail"})
    for (const std::string& name : dir.List(sub))
      if (name.ends_with(".QVS") || name.ends_with(".qv-new") || name.ends_with(".bsy"))
        end.leftovers.push_back(std::string(sub) + "/" + name);
  return end;
}

const std::vector<std::pair<std::string, unsigned>> kFiles = {{"FIRST.ZIP", 81u},
                                                               {"SECOND.ZIP", 82u}};

// The files of kFiles named arrive; the first run has space bytes of disk
// (none: no limit), the second as much as it needs. stored: the files the
// first run could store.
Ending TickTwice(std::optional<uint64_t> space, const std::set<std::string>& names,
                 std::set<std::string>* stored = nullptr) {
  TickNode node;
  node.Configure("MaxArchiveSize 100000\r\n", kAreas);
  for (const auto& [name, seed] : kFiles) {
    if (!names.count(name)) continue;
    const std::string data = TestBytes(3000, seed);
    node.Arrive(name, data);
    node.ArriveTic(name.substr(0, 6) + ".TIC", node.UplinkTic(name, data));
  }
  FakeEnv env;
  env.SetNow(ClockFromLocal({2026, 12, 24, 12, 0, 0}));
  const std::string option = "-C" + node.Path("quarvelt.cfg");
  const char* argv[] = {"quarvelt", option.c_str(), "TICK"};
  env.SetDiskSpace(space);
  RunQuarvelt(env, 3, argv, nullptr);
  if (stored)
    for (const auto& [name, seed] : kFiles)
      if (node.dir().Exists("areas/test/" + name)) stored->insert(name);
  env.SetDiskSpace(std::nullopt);
  env.Advance(60);
  RunQuarvelt(env, 3, argv, nullptr);
  return Judge(node);
}

// A file the full disk kept from being stored is kept for the sysop as it
// always was; every file that was stored ends as if the disk had had room.
TEST(DiskFull, TheRunAfterSpaceIsFreedCompletesEveryListEntryAndForward) {
  const Ending clean = TickTwice(std::nullopt, {"FIRST.ZIP", "SECOND.ZIP"});
  ASSERT_EQ(clean.list.size(), 2u);
  ASSERT_EQ(clean.sent.size(), 4u);
  EXPECT_TRUE(clean.leftovers.empty());
  bool bothStoredOnce = false;
  for (const uint64_t space : {3000, 3500, 4000, 5000, 6000, 7000, 8000, 10000, 12000, 14000}) {
    SCOPED_TRACE(space);
    std::set<std::string> stored;
    const Ending got = TickTwice(space, {"FIRST.ZIP", "SECOND.ZIP"}, &stored);
    bothStoredOnce |= stored.size() == 2;
    const Ending expected = stored.size() == 2 ? clean : TickTwice(std::nullopt, stored);
    EXPECT_EQ(got, expected);
  }
  EXPECT_TRUE(bothStoredOnce) << "no space given lets both files be stored";
}

}  // namespace
}  // namespace qv::test
