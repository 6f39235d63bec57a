// TICK against the least file-system work that leaves its end state, and
// against cp, side by side on the same node shapes. Each run starts from a
// fresh copy of the node; every case is run three times and the medians are
// compared. The node is flushed to the disk before each timed step
// (QV_BENCH_SETTLE=0: not).
//
// The floor does, per file: one read of the control file, one read of the
// data (the CRC check), one copy into the area directory, one control file
// per receiver, and the removal of both inbound files; per run: each list
// (FILES.BBS, the dupe list, every flow file) written once, each link's
// busy flag made and removed, and one flush of the file system. The link
// floor does the same but stores each file by a second name, as TICK does
// where the inbound and the area share a file system. cp copies the same
// data files into one directory per area and nothing else.
//
// The flags and the flush are what any run must do that shares the
// outbound with a mailer and loses nothing to a power loss: a flow file is
// changed only under its link's flag, and nothing that arrived is removed
// before what was made of it is on the disk. Without them the floor would
// leave its files to the page cache while TICK's are timed to the disk.
//
// QV_BENCH_CASES picks cases by name (comma-separated, e.g. "hub,fanout");
// "all" adds the long ones (10 MiB files, 20 000 files in one area).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "bench/bench_files.h"
#include "core/buf_file.h"
#include "core/crc32.h"
#include "platform/env.h"
#include "platform/file_ops.h"

namespace {

namespace fs = std::filesystem;

struct Shape {
  const char* name;
  int files;
  size_t fileSize;
  int areas;
  int downlinks;
  bool longRun;  // only with QV_BENCH_CASES=all (or named)
};

constexpr Shape kShapes[] = {
    {"small", 300, 64 * 1024, 3, 5, false},
    {"hub", 1000, 64 * 1024, 10, 10, false},
    {"many", 10000, 1024, 1, 0, false},
    {"fanout", 1, 64 * 1024, 1, 50, false},
    {"flat1k", 1000, 1024, 1, 0, false},
    {"flat5k", 5000, 1024, 1, 0, false},
    {"big", 100, 10 * 1024 * 1024, 1, 0, true},
    {"flat20k", 20000, 1024, 1, 0, true},
};

bool Wanted(const Shape& shape) {
  const char* list = std::getenv("QV_BENCH_CASES");
  if (!list || !*list) return !shape.longRun;
  const std::string cases = std::string(",") + list + ",";
  return cases == ",all," || cases.find("," + std::string(shape.name) + ",") != std::string::npos;
}

using qv::bench::CrcText;
using qv::bench::DownlinkAddresses;
using qv::bench::DownlinkFlowName;
using qv::bench::FileBytes;
using qv::bench::NodeConfigHead;
using qv::bench::UplinkTic;
using qv::bench::WriteFile;

std::string AreaTag(int area) { return "AREA" + std::to_string(area); }
std::string FileName(int n) { return "F" + std::to_string(n) + ".ZIP"; }

// One node of a shape under root: configuration, empty areas and outbound,
// and every file arriving anew in the inbound.
class Node {
 public:
  Node(const Shape& shape, fs::path root) : shape_(shape), root_(std::move(root)) {}

  void Arrive() {
    fs::remove_all(root_);
    for (const char* dir : {"in", "hold", "netmail", "out/outbound", "copies"})
      fs::create_directories(root_ / dir);
    std::string config = NodeConfigHead(root_, shape_.downlinks);
    for (int a = 0; a < shape_.areas; ++a) {
      config += "Area " + AreaTag(a) + " " + Dir("areas/" + AreaTag(a)) + " Files -C 2:240/1" +
                DownlinkAddresses(shape_.downlinks) + "\n";
      fs::create_directories(root_ / "areas" / AreaTag(a));
      fs::create_directories(root_ / "copies" / AreaTag(a));
    }
    WriteFile(root_ / "quarvelt.cfg", config);
    crcs_.clear();
    for (int n = 0; n < shape_.files; ++n) {
      const std::string bytes = FileBytes(n, shape_.fileSize);
      crcs_.push_back(qv::Crc32Of(bytes.data(), bytes.size()));
      WriteFile(root_ / "in" / FileName(n), bytes);
      WriteFile(root_ / "in" / ("T" + std::to_string(n) + ".TIC"),
                UplinkTic(AreaTag(n % shape_.areas), FileName(n), CrcText(crcs_[n])));
    }
  }

  // The real program's run sequence; true when the inbound was emptied.
  bool Tick(std::FILE* console) {
    const std::string config = "-C" + (root_ / "quarvelt.cfg").string();
    const char* argv[] = {"quarvelt", config.c_str(), "TICK"};
    qv::RunQuarvelt(qv::DefaultEnv(), 3, argv, console);
    return fs::is_empty(root_ / "in");
  }

  // The floor stores each file as TICK does where the inbound and the area
  // share a file system: by a second name, not a copy (byLink).
  bool Floor(bool byLink = false) {
    qv::Env& env = qv::DefaultEnv();
    std::vector<std::string> lists(static_cast<size_t>(shape_.areas));
    std::vector<std::string> flows(static_cast<size_t>(shape_.downlinks));
    std::string dupes;
    std::vector<char> chunk(1 << 20);
    std::vector<std::string> arrived;
    for (int d = 1; d <= shape_.downlinks; ++d)
      if (!Write(env, FlowName(d, ".bsy"), std::to_string(::getpid()) + "\n")) return false;
    for (int n = 0; n < shape_.files; ++n) {
      const std::string tic = Dir("in") + "T" + std::to_string(n) + ".TIC";
      const std::string data = Dir("in") + FileName(n);
      if (!qv::ReadWholeFile(env, tic)) return false;
      qv::BufFile in = qv::BufFile::Open(env, data, qv::OpenMode::kRead);
      uint32_t crc = 0xFFFFFFFFu;
      for (size_t got; (got = in.Read(chunk.data(), chunk.size())) > 0;)
        crc = qv::Crc32Update(crc, chunk.data(), got);
      if ((crc ^ 0xFFFFFFFFu) != crcs_[n]) return false;
      const int area = n % shape_.areas;
      const std::string stored = Dir("areas/" + AreaTag(area)) + FileName(n);
      if (byLink ? env.AddHardLink(*in.handle(), stored) != qv::HardLinkStatus::kLinked
                 : !CopyInto(env, in, stored))
        return false;
      in.Close();
      for (int d = 1; d <= shape_.downlinks; ++d) {
        const std::string control = Dir("out/outbound") + "Q" + std::to_string(n) + "_" +
                                    std::to_string(d) + ".TIC";
        if (!Write(env, control, "Area " + AreaTag(area) + "\r\nFile " + FileName(n) + "\r\n"))
          return false;
        flows[d - 1] += "^" + control + "\r\n" + stored + "\r\n";
      }
      lists[area] += FileName(n) + " A file\r\n";
      dupes += CrcText(crcs_[n]) + "\r\n";
      arrived.push_back(data);
      arrived.push_back(tic);
    }
    for (int a = 0; a < shape_.areas; ++a)
      if (!Write(env, Dir("areas/" + AreaTag(a)) + "FILES.BBS", lists[a])) return false;
    for (int d = 1; d <= shape_.downlinks; ++d)
      if (!Write(env, FlowName(d, ".flo"), flows[d - 1])) return false;
    if (!Write(env, Dir("hold") + "dupes.dat", dupes) || !env.SyncFileSystem(Dir(""))) return false;
    for (const std::string& path : arrived)
      if (!env.Remove(path)) return false;
    for (int d = 1; d <= shape_.downlinks; ++d)
      if (!env.Remove(FlowName(d, ".bsy"))) return false;
    return true;
  }

  bool Copy() {
    for (int a = 0; a < shape_.areas; ++a) {
      std::vector<std::string> args{"cp"};
      for (int n = a; n < shape_.files; n += shape_.areas) args.push_back(Dir("in") + FileName(n));
      args.push_back(Dir("copies/" + AreaTag(a)));
      if (!qv::bench::Spawn(args)) return false;
    }
    return true;
  }

 private:
  std::string Dir(const std::string& sub) const { return qv::bench::NodeDir(root_, sub); }

  std::string FlowName(int downlink, const char* extension) const {
    return Dir("out/outbound") + DownlinkFlowName(downlink) + extension;
  }

  static bool Write(qv::Env& env, const std::string& path, const std::string& text) {
    qv::BufFile out = qv::BufFile::Open(env, path, qv::OpenMode::kWriteTruncate);
    return out.Write(text) == text.size() || text.empty();
  }

  static bool CopyInto(qv::Env& env, qv::BufFile& in, const std::string& path) {
    qv::BufFile out = qv::BufFile::Open(env, path, qv::OpenMode::kWriteTruncate);
    const int64_t size = in.Size();
    in.Seek(0, qv::SeekOrigin::kStart);
    return out.IsOpen() && env.CopyData(*in.handle(), *out.handle(), size) == size;
  }


  Shape shape_;
  fs::path root_;
  std::vector<uint32_t> crcs_;
};

using qv::bench::Median;
using qv::bench::Timed;

// The arrived files are on the disk before each timed step, as the mailer's
// files are long before a run: TICK's flush then writes out what TICK wrote,
// and the floor removes files that have blocks on the disk. QV_BENCH_SETTLE=0
// times a node just written instead (its files may never reach the disk).
void Settle() {
  const char* settle = std::getenv("QV_BENCH_SETTLE");
  if (!settle || std::string(settle) != "0") ::sync();
}

void BM_TickAgainstFloor(benchmark::State& state, Shape shape) {
  Node node(shape, fs::temp_directory_path() /
                       ("qv-floor-bench-" + std::to_string(::getpid()) + "-" + shape.name));
  std::FILE* console = std::fopen("/dev/null", "w");
  std::vector<double> tick, floor, linkFloor, copy;
  for (auto _ : state) {
    bool ok = true;
    node.Arrive();
    Settle();
    floor.push_back(Timed([&] { return node.Floor(); }, ok));
    node.Arrive();
    Settle();
    linkFloor.push_back(Timed([&] { return node.Floor(true); }, ok));
    node.Arrive();
    Settle();
    copy.push_back(Timed([&] { return node.Copy(); }, ok));
    // cp's copies lie on the same file system: unsettled, TICK's flush
    // would write them out too and be timed for them.
    Settle();
    tick.push_back(Timed([&] { return node.Tick(console); }, ok));
    if (!ok) state.SkipWithError("a step did not reach the end state");
    state.SetIterationTime(tick.back());
  }
  std::fclose(console);
  fs::remove_all(fs::temp_directory_path() /
                 ("qv-floor-bench-" + std::to_string(::getpid()) + "-" + shape.name));
  const double t = Median(tick), f = Median(floor), l = Median(linkFloor), c = Median(copy);
  state.counters["tick_s"] = t;
  state.counters["floor_s"] = f;
  state.counters["link_floor_s"] = l;
  state.counters["tick/link_floor"] = l > 0 ? t / l : 0;
  state.counters["cp_s"] = c;
  state.counters["tick/floor"] = f > 0 ? t / f : 0;
  state.counters["tick/cp"] = c > 0 ? t / c : 0;
  state.counters["ms_per_file"] = 1000 * t / shape.files;
}

const bool kRegistered = [] {
  for (const Shape& shape : kShapes)
    if (Wanted(shape))
      benchmark::RegisterBenchmark(
          (std::string("TickAgainstFloor/") + shape.name + "/" + std::to_string(shape.files) +
           "x" + std::to_string(shape.fileSize / 1024) + "KiB/" + std::to_string(shape.areas) +
           "areas/" + std::to_string(shape.downlinks) + "down")
              .c_str(),
          BM_TickAgainstFloor, shape)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
  return true;
}();

}  // namespace
