// The actions outside TICK against TICK itself, per file: ZORP taking in an
// archive of 1000 entries, HATCH of 1000 listed files from one command file,
// SEND of 1000 files in one command and RESCAN of an area of 1000 files, on
// a node of one area with five downlinks. Each is timed on a fresh node
// (three runs, the median), next to TICK taking in the same 1000 files, and
// the ratio of their times per file to TICK's is what counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "archive/zrp_format.h"
#include "bench/bench_files.h"
#include "core/buf_file.h"
#include "core/crc32.h"
#include "platform/env.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;
constexpr size_t kFileSize = 16 * 1024;
constexpr int kDownlinks = 5;

using qv::bench::CrcText;
using qv::bench::DownlinkAddresses;
using qv::bench::DownlinkFlowName;
using qv::bench::FileBytes;
using qv::bench::Median;
using qv::bench::NodeConfigHead;
using qv::bench::NodeDir;
using qv::bench::Timed;
using qv::bench::UplinkTic;
using qv::bench::WriteFile;

std::string FileName(int n) { return "F" + std::to_string(n) + ".ZIP"; }

class ActionNode {
 public:
  explicit ActionNode(std::string name)
      : root_(fs::temp_directory_path() /
              ("qv-action-bench-" + std::to_string(::getpid()) + "-" + name)) {}
  ~ActionNode() { fs::remove_all(root_); }

  // A fresh node: the configuration and, with listed, the area's files
  // stored and listed already.
  void Lay(bool listed) {
    fs::remove_all(root_);
    for (const char* dir : {"in", "hold", "netmail", "out/outbound", "area"})
      fs::create_directories(root_ / dir);
    WriteFile(root_ / "quarvelt.cfg", NodeConfigHead(root_, kDownlinks) + "Area AREA " +
                                          NodeDir(root_, "area") + " Files 2:240/1" +
                                          DownlinkAddresses(kDownlinks) + "\n");
    if (!listed) return;
    std::string list;
    for (int n = 0; n < kFiles; ++n) {
      WriteFile(root_ / "area" / FileName(n), FileBytes(n, kFileSize));
      list += FileName(n) + "  A file\r\n";
    }
    WriteFile(root_ / "area" / "FILES.BBS", list);
  }

  void ArriveTics() {
    for (int n = 0; n < kFiles; ++n) {
      const std::string bytes = FileBytes(n, kFileSize);
      WriteFile(root_ / "in" / FileName(n), bytes);
      WriteFile(root_ / "in" / ("T" + std::to_string(n) + ".TIC"),
                UplinkTic("AREA", FileName(n), CrcText(qv::Crc32Of(bytes.data(), bytes.size()))));
    }
  }

  bool ArriveArchive() {
    qv::BufFile out =
        qv::BufFile::Open(qv::DefaultEnv(), (root_ / "in" / "ARRIVE.ZRP").string(),
                          qv::OpenMode::kWriteTruncate);
    const unsigned char version[2] = {qv::kZrpVersion & 0xFF, qv::kZrpVersion >> 8};
    out.Write(version, 2);
    for (int n = 0; n < kFiles; ++n) {
      const std::string bytes = FileBytes(n, kFileSize);
      qv::TicInfo tic;
      tic.area = "AREA";
      tic.origin = tic.from = {2, 240, 1, 0};
      tic.file = FileName(n);
      tic.desc = "A file";
      tic.pw = "UPPW";
      tic.crc = qv::Crc32Of(bytes.data(), bytes.size());
      tic.size = static_cast<int64_t>(bytes.size());
      tic.seenBy = {{2, 240, 1, 0}};
      qv::ZrpPutHeaderItems(out, tic);
      qv::ZrpPutEndOfHeader(out, static_cast<uint32_t>(bytes.size()));
      out.Write(bytes);
    }
    return !out.WriteFailed();
  }

  void WriteCommandFile(const std::string& text) { WriteFile(root_ / "commands.txt", text); }
  std::string CommandFile() const { return "@" + (root_ / "commands.txt").string(); }

  bool Run(const std::vector<std::string>& words, std::FILE* console) {
    const std::string config = "-C" + (root_ / "quarvelt.cfg").string();
    std::vector<const char*> argv = {"quarvelt", config.c_str()};
    for (const std::string& word : words) argv.push_back(word.c_str());
    return qv::RunQuarvelt(qv::DefaultEnv(), static_cast<int>(argv.size()), argv.data(),
                           console) == 0;
  }

  // Whether every downlink got every file: one flow file each, a line per
  // file (and one per control file).
  bool AllSent() const {
    for (int d = 1; d <= kDownlinks; ++d) {
      const fs::path flow = root_ / "out/outbound" / (DownlinkFlowName(d) + ".flo");
      if (!fs::exists(flow) || fs::file_size(flow) == 0) return false;
    }
    return true;
  }

 private:
  fs::path root_;
};

enum class Action { kTick, kZorp, kHatch, kSend, kRescan };

// Lays the node out for the action and runs it timed; false when it did not
// reach its end.
double TimeAction(ActionNode& node, Action action, std::FILE* console, bool& ok) {
  node.Lay(action != Action::kTick && action != Action::kZorp);
  std::vector<std::string> words;
  switch (action) {
    case Action::kTick:
      node.ArriveTics();
      words = {"TICK"};
      break;
    case Action::kZorp:
      ok = node.ArriveArchive() && ok;
      words = {"ZORP"};
      break;
    case Action::kHatch: {
      std::string commands;
      for (int n = 0; n < kFiles; ++n) commands += "HATCH AREA " + FileName(n) + "\r\n";
      node.WriteCommandFile(commands);
      words = {node.CommandFile()};
      break;
    }
    case Action::kSend:
      words = {"SEND", "2:240/1001"};
      for (int n = 0; n < kFiles; ++n) words.push_back(FileName(n));
      break;
    case Action::kRescan:
      words = {"RESCAN", "AREA", "2:240/1001"};
      break;
  }
  ::sync();
  const double seconds = Timed([&] { return node.Run(words, console); }, ok);
  ok = (action == Action::kSend || action == Action::kRescan || node.AllSent()) && ok;
  return seconds;
}

void BM_ActionAgainstTick(benchmark::State& state, Action action, const char* name) {
  ActionNode node(name);
  std::FILE* console = std::fopen("/dev/null", "w");
  std::vector<double> times, ticks;
  for (auto _ : state) {
    bool ok = true;
    ticks.push_back(TimeAction(node, Action::kTick, console, ok));
    times.push_back(TimeAction(node, action, console, ok));
    if (!ok) state.SkipWithError("a run did not reach its end");
    state.SetIterationTime(times.back());
  }
  std::fclose(console);
  const double t = Median(times), tick = Median(ticks);
  state.counters["ms_per_file"] = 1000 * t / kFiles;
  state.counters["tick_ms_per_file"] = 1000 * tick / kFiles;
  state.counters["per_file/tick"] = tick > 0 ? t / tick : 0;
}

const bool kRegistered = [] {
  const struct {
    Action action;
    const char* name;
  } actions[] = {{Action::kZorp, "ZORP"},
                 {Action::kHatch, "HATCH"},
                 {Action::kSend, "SEND"},
                 {Action::kRescan, "RESCAN"}};
  for (const auto& a : actions)
    benchmark::RegisterBenchmark(
        (std::string("ActionAgainstTick/") + a.name + "/1000x16KiB/5down").c_str(),
        BM_ActionAgainstTick, a.action, a.name)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  return true;
}();

}  // namespace
