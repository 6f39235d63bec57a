#include "tic/file_lists/write_file_lists.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/node_address.h"
#include "platform/job_threads.h"
#include "platform/wildcard.h"
#include "tic/file_lists/html_file_list.h"
#include "tic/file_lists/list_file_set.h"
#include "tic/file_lists/file_list_areas.h"
#include "tic/file_lists/text_file_list.h"

namespace qv {

namespace {

struct Recoders {
  std::unique_ptr<CharsetRecoder> descriptions;
  std::unique_ptr<CharsetRecoder> settings;
};

std::string PageTitle(const Config& config) { return "Files at " + FormatAddress(config.address); }

std::string PageNameOf(std::string_view tag) {
  std::string name;
  for (const char c : tag) {
    const auto b = static_cast<unsigned char>(c);
    const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      c == '-' || c == '_';
    name += kept ? c : '_';
  }
  return name.empty() ? std::string("_") : name;
}

}  // namespace

std::vector<std::string> AreaPageNames(const std::vector<const Area*>& areas) {
  std::set<std::string> taken{FoldedCase(kIndexPageName), FoldedCase(kTextListName)};
  std::vector<std::string> names;
  for (const Area* area : areas) {
    const std::string base = PageNameOf(area->tag);
    std::string name = base + ".html";
    for (int n = 2; !taken.insert(FoldedCase(name)).second; ++n)
      name = base + "-" + std::to_string(n) + ".html";
    names.push_back(std::move(name));
  }
  return names;
}

namespace {

std::string SectionId(size_t area) { return "area-" + std::to_string(area + 1); }

// What is written of an area in turn: its part of a list, in one write each.
struct Made {
  std::string text;
  std::string page;
};

// Areas made on the job threads a few ahead of the one written, and
// written here in their order as they are done. Each is made in a buffer
// that keeps its room for the area a few after it: fresh memory costs more
// than making a part again in memory touched already.
class MadeInTurn {
 public:
  using Make = std::function<void(Made& made, unsigned thread)>;
  // False when the part could not be written; nothing more is then.
  using Write = std::function<bool(const Made& made)>;

  MadeInTurn(JobThreads& jobs, Write write)
      : jobs_(jobs), write_(std::move(write)), slots_(2 * (jobs.threads() + 1)) {}
  // No job outlives the buffer it makes its part in.
  ~MadeInTurn() {
    for (size_t i = written_; i < given_; ++i) jobs_.Wait(SlotOf(i).job);
  }
  MadeInTurn(const MadeInTurn&) = delete;
  MadeInTurn& operator=(const MadeInTurn&) = delete;

  // The next part, and whatever is done of those before it written.
  [[nodiscard]] bool Add(Make make) {
    while (!failed_ && given_ - written_ == slots_.size()) WriteNext();
    if (failed_) return false;
    Slot& slot = SlotOf(given_++);
    slot.job = jobs_.Add([&slot, make = std::move(make)](unsigned thread) { make(slot.made, thread); });
    while (!failed_ && written_ < given_ && jobs_.Done(SlotOf(written_).job)) WriteNext();
    return !failed_;
  }

  // Every part given written.
  [[nodiscard]] bool Finish() {
    while (!failed_ && written_ < given_) WriteNext();
    return !failed_;
  }

 private:
  struct Slot {
    Made made;
    size_t job = 0;
  };

  Slot& SlotOf(size_t part) { return slots_[part % slots_.size()]; }

  void WriteNext() {
    Slot& slot = SlotOf(written_++);
    jobs_.Wait(slot.job);
    failed_ = !write_(slot.made);
  }

  JobThreads& jobs_;
  Write write_;
  std::vector<Slot> slots_;
  size_t given_ = 0, written_ = 0;
  bool failed_ = false;
};

// Each area's text is written as the area comes, and with a page per area
// its page too: only the one page, with the index that counts every area
// at its top, waits for the last. The parts are made on the job threads,
// each with texts of its own, and written here in the order of the areas.
class ListsWriter {
 public:
  // areas: those to come, in their order. texts: one for each job thread
  // and one for this thread.
  ListsWriter(Env& env, const Config& config, JobThreads& jobs, std::vector<HtmlListTexts>& texts,
              const std::vector<const Area*>& areas)
      : config_(config),
        jobs_(jobs),
        texts_(texts),
        out_(env, config.fileListDir),
        title_(PageTitle(config)),
        inTurn_(jobs, [this](const Made& made) { return WriteArea(made); }) {
    if (config.fileListPerArea) pages_ = AreaPageNames(areas);
    written_ = out_.Open(kTextListName, text_);
  }

  // area stays where it is until Finish.
  void Add(const FileListArea& area) {
    const size_t n = added_++;
    if (!written_) return;
    written_ = inTurn_.Add([this, &area, n](Made& made, unsigned thread) {
      made.text.clear();
      AppendTextListOfArea(made.text, area);
      if (config_.fileListPerArea) MakePage(made.page, texts_[thread], area, n);
    });
  }

  // listed: every area added, as added.
  [[nodiscard]] bool Finish(const std::vector<FileListArea>& listed) {
    return written_ && inTurn_.Finish() &&
           (config_.fileListPerArea ? WriteIndex(listed) : WriteOnePage(listed)) && out_.Finish();
  }
  // What failed first, once Finish is false.
  const std::string& failure() const { return out_.failure(); }

 private:
  bool WriteArea(const Made& made) {
    if (!out_.Append(text_, made.text)) return false;
    if (!config_.fileListPerArea) return true;
    size_t page = 0;
    if (!out_.Open(pages_[pagesOpened_++], page) || !out_.Append(page, made.page)) return false;
    out_.Close(page);
    return true;
  }

  void MakePage(std::string& out, HtmlListTexts& texts, const FileListArea& area, size_t n) const {
    out.clear();
    out += HtmlPageStart(texts, title_ + ": " + area.area->tag, kIndexPageName);
    AppendHtmlAreaSection(out, texts, {&area, pages_[n], "files"});
    out += HtmlPageEnd();
  }

  // Opened after every page, so that it is renamed into place last and
  // never links to a page that is not there yet.
  bool WriteIndex(const std::vector<FileListArea>& listed) {
    std::vector<AreaPlace> places;
    for (size_t i = 0; i < listed.size(); ++i) places.push_back({&listed[i], pages_[i], "files"});
    HtmlListTexts& texts = texts_.back();
    const std::string index = HtmlPageStart(texts, title_, {}) + HtmlAreaIndex(texts, places) + HtmlPageEnd();
    size_t file = 0;
    return out_.Open(kIndexPageName, file) && out_.Append(file, index);
  }

  // The index and the first area go in the first write, the end of the
  // page in the last; the areas are made only now, a few at a time, rather
  // than kept as they came.
  bool WriteOnePage(const std::vector<FileListArea>& listed) {
    std::vector<AreaPlace> places;
    for (size_t i = 0; i < listed.size(); ++i)
      places.push_back({&listed[i], "#" + SectionId(i), SectionId(i)});
    size_t page = 0;
    if (!out_.Open(kIndexPageName, page)) return false;
    const auto top = [&](HtmlListTexts& texts) {
      return HtmlPageStart(texts, title_, {}) + HtmlAreaIndex(texts, places);
    };
    if (places.empty()) return out_.Append(page, top(texts_.back()) + HtmlPageEnd());
    MadeInTurn sections(jobs_, [&](const Made& made) { return out_.Append(page, made.page); });
    for (size_t i = 0; i < places.size(); ++i) {
      const bool ok = sections.Add([&, i](Made& made, unsigned thread) {
        HtmlListTexts& texts = texts_[thread];
        made.page.clear();
        if (i == 0) made.page += top(texts);
        AppendHtmlAreaSection(made.page, texts, places[i]);
        if (i + 1 == places.size()) made.page += HtmlPageEnd();
      });
      if (!ok) return false;
    }
    return sections.Finish();
  }

  const Config& config_;
  JobThreads& jobs_;
  std::vector<HtmlListTexts>& texts_;
  ListFileSet out_;
  const std::string title_;
  std::vector<std::string> pages_;  // each area's, with a page per area
  MadeInTurn inTurn_;
  size_t text_ = 0;
  size_t added_ = 0;
  size_t pagesOpened_ = 0;
  bool written_ = false;
};

// Why no list can be written with this configuration, logged; none when
// they can, with recoders opened for each thread.
std::optional<FileListResult> Refusal(Log& log, const Config& config, unsigned threads,
                                      std::vector<Recoders>& recoders) {
  if (config.fileListDir.empty()) {
    log.Error("No FileListDir set; no file list written");
    return FileListResult::kNotConfigured;
  }
  recoders.resize(threads);
  for (Recoders& each : recoders) {
    each = {CharsetRecoder::Open(config.fileListCharset), CharsetRecoder::Open("")};
    if (each.descriptions && each.settings) continue;
    log.Error("FileListCharset %s is no character set known here; no file list written",
              config.fileListCharset.c_str());
    return FileListResult::kUnknownCharset;
  }
  return std::nullopt;
}

std::vector<HtmlListTexts> TextsOf(const Config& config, std::vector<Recoders>& recoders) {
  std::vector<HtmlListTexts> texts;
  for (Recoders& each : recoders)
    texts.push_back({*each.descriptions, *each.settings, config.fileListUrl});
  return texts;
}

FileListResult Logged(Log& log, const Config& config, const ListsWriter& writer, bool written,
                      const std::vector<FileListArea>& listed) {
  const std::string& dir = config.fileListDir;
  if (!written) {
    log.Error("Couldn't write the file lists in %s (%s); the old ones stay", dir.c_str(),
              writer.failure().c_str());
    return FileListResult::kWriteFailed;
  }
  size_t files = 0;
  for (const FileListArea& area : listed) files += area.files.size();
  log.Message("Wrote the file lists of %zu areas (%zu files) in %s", listed.size(), files,
              dir.c_str());
  return FileListResult::kWritten;
}

}  // namespace

FileListResult WriteFileListAreas(Env& env, Log& log, const Config& config,
                                  const std::vector<FileListArea>& listed, unsigned workers) {
  JobThreads jobs(workers);
  std::vector<Recoders> recoders;
  if (const auto refused = Refusal(log, config, jobs.threads() + 1, recoders)) return *refused;
  std::vector<HtmlListTexts> texts = TextsOf(config, recoders);
  std::vector<const Area*> areas;
  for (const FileListArea& area : listed) areas.push_back(area.area);
  ListsWriter writer(env, config, jobs, texts, areas);
  for (const FileListArea& area : listed) writer.Add(area);
  const bool written = writer.Finish(listed);
  return Logged(log, config, writer, written, listed);
}

// Each area is written while the files of the areas after it are still
// looked up.
FileListResult WriteFileLists(Env& env, Log& log, const Config& config,
                              const std::vector<const Area*>& areas, unsigned workers) {
  JobThreads jobs(workers);
  std::vector<Recoders> recoders;
  if (const auto refused = Refusal(log, config, jobs.threads() + 1, recoders)) return *refused;
  std::vector<HtmlListTexts> texts = TextsOf(config, recoders);
  std::vector<const Area*> withFiles;
  for (const Area* area : areas)
    if (area->path) withFiles.push_back(area);
  // Kept where they are: the writer's jobs work on them.
  std::vector<FileListArea> listed;
  listed.reserve(withFiles.size());
  ListsWriter writer(env, config, jobs, texts, withFiles);
  GatherFileListAreasInTurn(env, log, jobs, withFiles, [&](FileListArea& area) {
    listed.push_back(std::move(area));
    writer.Add(listed.back());
  });
  const bool written = writer.Finish(listed);
  return Logged(log, config, writer, written, listed);
}

}  // namespace qv
