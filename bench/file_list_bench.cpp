// FILELIST on 20 areas of 5000 files each, against the least work that
// leaves the same lists: the same bytes written with one write per area,
// into files beside the lists that are flushed and renamed into place as
// the lists are (by the lists' own ListFileSet); and against cp copying the
// written lists. Timed are the
// whole command (which also reads every FILES.BBS and looks up the size
// and date of every listed file) and its writing alone (the lists made and
// written from the areas as read). Each step runs five times; the medians
// are compared. The node is flushed to the disk before each timed step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "core/log.h"
#include "core/node_address.h"
#include "platform/charset.h"
#include "platform/file_ops.h"
#include "tic/file_lists/html_file_list.h"
#include "tic/file_lists/file_list_areas.h"
#include "tic/file_lists/list_file_set.h"
#include "tic/file_lists/text_file_list.h"
#include "tic/file_lists/write_file_lists.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAreas = 20;
constexpr int kFilesPerArea = 5000;

std::string AreaTag(int area) { return "AREA" + std::to_string(area); }

class ListNode {
 public:
  explicit ListNode(fs::path root) : root_(std::move(root)) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "www");
    fs::create_directories(root_ / "floor");
    fs::create_directories(root_ / "copy");
    config_.address = {2, 240, 100, 0};
    config_.fileListDir = (root_ / "www").string() + "/";
    config_.fileListUrl = "https://files.example.org/fido/";
    config_.fileListCharset = "CP437";
    for (int a = 0; a < kAreas; ++a) {
      const fs::path dir = root_ / "areas" / AreaTag(a);
      fs::create_directories(dir);
      std::string list;
      for (int n = 0; n < kFilesPerArea; ++n) {
        const std::string name = "F" + std::to_string(n) + ".ZIP";
        qv::bench::WriteFile(dir / name, qv::bench::FileBytes(n, 16 + n % 200));
        list += name + std::string(13 - std::min<size_t>(12, name.size()), ' ') +
                "A file of area " + AreaTag(a) + " & number " + std::to_string(n) +
                ", with a description long enough to be wrapped once\r\n";
        if (n % 10 == 0) list += "             | and a line of long description\r\n";
      }
      qv::bench::WriteFile(dir / "FILES.BBS", list);
      qv::Area area;
      area.tag = AreaTag(a);
      area.path = dir.string() + "/";
      area.description = "Files of area " + std::to_string(a);
      config_.AddArea(std::move(area));
    }
    for (const auto& area : config_.areas) areas_.push_back(area.get());
  }

  ~ListNode() { fs::remove_all(root_); }

  bool FileList() {
    qv::Log log(qv::DefaultEnv(), nullptr);
    return qv::WriteFileLists(qv::DefaultEnv(), log, config_, areas_) ==
           qv::FileListResult::kWritten;
  }

  bool Write() {
    qv::Log log(qv::DefaultEnv(), nullptr);
    return qv::WriteFileListAreas(qv::DefaultEnv(), log, config_, listed_) ==
           qv::FileListResult::kWritten;
  }

  // The areas as read, and the lists' bytes area by area, made outside the
  // timed steps.
  void Prepare() {
    qv::Log log(qv::DefaultEnv(), nullptr);
    listed_ = qv::GatherFileListAreas(qv::DefaultEnv(), log, areas_);
    const std::vector<qv::FileListArea>& listed = listed_;
    auto cp437 = qv::CharsetRecoder::Open("CP437");
    auto utf8 = qv::CharsetRecoder::Open("");
    qv::HtmlListTexts texts{*cp437, *utf8, config_.fileListUrl};
    text_.clear();
    page_.clear();
    std::vector<qv::AreaPlace> places;
    for (size_t i = 0; i < listed.size(); ++i)
      places.push_back({&listed[i], "#area-" + std::to_string(i + 1), "area-" + std::to_string(i + 1)});
    std::string head = qv::HtmlPageStart(texts, "Files at " + qv::FormatAddress(config_.address), {}) +
                       qv::HtmlAreaIndex(texts, places);
    for (size_t i = 0; i < listed.size(); ++i) {
      text_.push_back(qv::TextListOfArea(listed[i]));
      page_.push_back((i == 0 ? head : "") + qv::HtmlAreaSection(texts, places[i]) +
                      (i + 1 == listed.size() ? qv::HtmlPageEnd() : ""));
    }
  }

  bool Floor() {
    qv::ListFileSet out(qv::DefaultEnv(), (root_ / "floor").string() + "/");
    return WriteByAreas(out, "files.txt", text_) && WriteByAreas(out, "index.html", page_) &&
           out.Finish();
  }

  bool Copy() {
    return qv::bench::Spawn({"cp", (root_ / "www" / "files.txt").string(),
                             (root_ / "www" / "index.html").string(), (root_ / "copy").string()});
  }

  // Whether the floor wrote the very bytes of the lists.
  bool FloorIsTheLists() const {
    for (const char* name : {"files.txt", "index.html"})
      if (Read(root_ / "floor" / name) != Read(root_ / "www" / name)) return false;
    return true;
  }

  size_t Bytes() const {
    size_t n = 0;
    for (const std::string& chunk : text_) n += chunk.size();
    for (const std::string& chunk : page_) n += chunk.size();
    return n;
  }

 private:
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The lists' own way of writing: each file beside its name, one write
  // per area, then every file flushed, renamed and the directory flushed
  // exactly as the lists are.
  static bool WriteByAreas(qv::ListFileSet& out, const std::string& name,
                           const std::vector<std::string>& chunks) {
    size_t file = 0;
    if (!out.Open(name, file)) return false;
    for (const std::string& chunk : chunks)
      if (!out.Append(file, chunk)) return false;
    return true;
  }

  fs::path root_;
  qv::Config config_;
  std::vector<const qv::Area*> areas_;
  std::vector<qv::FileListArea> listed_;
  std::vector<std::string> text_, page_;
};

using qv::bench::Median;

// The node on the disk first, as a node's files are long before a run.
template <typename Step>
double Timed(Step step, bool& ok) {
  ::sync();
  return qv::bench::Timed(step, ok);
}

void BM_FileListAgainstFloor(benchmark::State& state) {
  ListNode node(fs::temp_directory_path() / ("qv-filelist-bench-" + std::to_string(::getpid())));
  node.Prepare();
  std::vector<double> list, write, floor, copy;
  for (auto _ : state) {
    bool ok = true;
    floor.push_back(Timed([&] { return node.Floor(); }, ok));
    write.push_back(Timed([&] { return node.Write(); }, ok));
    list.push_back(Timed([&] { return node.FileList(); }, ok));
    copy.push_back(Timed([&] { return node.Copy(); }, ok));
    if (!ok) state.SkipWithError("a step did not write its lists");
    state.SetIterationTime(list.back());
  }
  if (!node.FloorIsTheLists()) state.SkipWithError("the floor did not write the lists' bytes");
  const double l = Median(list), w = Median(write), f = Median(floor), c = Median(copy);
  state.counters["filelist_s"] = l;
  state.counters["write_s"] = w;
  state.counters["write/floor"] = f > 0 ? w / f : 0;
  state.counters["floor_s"] = f;
  state.counters["cp_s"] = c;
  state.counters["filelist/floor"] = f > 0 ? l / f : 0;
  state.counters["filelist/cp"] = c > 0 ? l / c : 0;
  state.counters["MiB"] = static_cast<double>(node.Bytes()) / (1 << 20);
  char label[96];
  std::snprintf(label, sizeof label, "FILELIST %.2fx the floor (writing alone %.2fx)", f > 0 ? l / f : 0,
                f > 0 ? w / f : 0);
  state.SetLabel(label);
}

BENCHMARK(BM_FileListAgainstFloor)
    ->Name("FileListAgainstFloor/20areas/5000files")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
