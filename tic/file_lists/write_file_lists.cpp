#include "tic/file_lists/write_file_lists.h"

#include <memory>
#include <optional>
#include <set>

#include "core/node_address.h"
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

// Each area's text is written as the area comes, and with a page per area
// its page too: only the one page, with the index that counts every area
// at its top, waits for the last. Each area is made in one buffer, which
// keeps its room from area to area, and written in one call.
class ListsWriter {
 public:
  // areas: those to come, in their order.
  ListsWriter(Env& env, const Config& config, HtmlListTexts& texts,
              const std::vector<const Area*>& areas)
      : config_(config), texts_(texts), out_(env, config.fileListDir), title_(PageTitle(config)) {
    if (config.fileListPerArea) pages_ = AreaPageNames(areas);
    written_ = out_.Open(kTextListName, text_);
  }

  void Add(const FileListArea& area) {
    const size_t n = added_++;
    if (!written_) return;
    buffer_.clear();
    AppendTextListOfArea(buffer_, area);
    written_ = out_.Append(text_, buffer_) && (!config_.fileListPerArea || WritePage(area, n));
  }

  // listed: every area added, as added.
  [[nodiscard]] bool Finish(const std::vector<FileListArea>& listed) {
    return written_ && (config_.fileListPerArea ? WriteIndex(listed) : WriteOnePage(listed)) &&
           out_.Finish();
  }

 private:
  bool WritePage(const FileListArea& area, size_t n) {
    buffer_.clear();
    buffer_ += HtmlPageStart(texts_, title_ + ": " + area.area->tag, kIndexPageName);
    AppendHtmlAreaSection(buffer_, texts_, {&area, pages_[n], "files"});
    buffer_ += HtmlPageEnd();
    size_t page = 0;
    if (!out_.Open(pages_[n], page) || !out_.Append(page, buffer_)) return false;
    out_.Close(page);
    return true;
  }

  // Opened after every page, so that it is renamed into place last and
  // never links to a page that is not there yet.
  bool WriteIndex(const std::vector<FileListArea>& listed) {
    std::vector<AreaPlace> places;
    for (size_t i = 0; i < listed.size(); ++i) places.push_back({&listed[i], pages_[i], "files"});
    buffer_.clear();
    buffer_ += HtmlPageStart(texts_, title_, {}) + HtmlAreaIndex(texts_, places) + HtmlPageEnd();
    size_t index = 0;
    return out_.Open(kIndexPageName, index) && out_.Append(index, buffer_);
  }

  // The index and the first area go in the first write, the end of the
  // page in the last. The areas are made here rather than as they come:
  // kept, every area's part of the page would take memory of its own, and
  // fresh memory costs more than making it again in the one buffer.
  bool WriteOnePage(const std::vector<FileListArea>& listed) {
    std::vector<AreaPlace> places;
    for (size_t i = 0; i < listed.size(); ++i)
      places.push_back({&listed[i], "#" + SectionId(i), SectionId(i)});
    size_t page = 0;
    if (!out_.Open(kIndexPageName, page)) return false;
    buffer_.clear();
    buffer_ += HtmlPageStart(texts_, title_, {}) + HtmlAreaIndex(texts_, places);
    for (size_t i = 0; i < places.size(); ++i) {
      AppendHtmlAreaSection(buffer_, texts_, places[i]);
      if (i + 1 < places.size()) {
        if (!out_.Append(page, buffer_)) return false;
        buffer_.clear();
      }
    }
    buffer_ += HtmlPageEnd();
    return out_.Append(page, buffer_);
  }

  const Config& config_;
  HtmlListTexts& texts_;
  ListFileSet out_;
  const std::string title_;
  std::vector<std::string> pages_;     // each area's, with a page per area
  std::string buffer_;
  size_t text_ = 0;
  size_t added_ = 0;
  bool written_ = false;
};

// Why no list can be written with this configuration, logged; none when
// they can, with the recoders opened.
std::optional<FileListResult> Refusal(Log& log, const Config& config, Recoders& recoders) {
  if (config.fileListDir.empty()) {
    log.Error("No FileListDir set; no file list written");
    return FileListResult::kNotConfigured;
  }
  recoders = {CharsetRecoder::Open(config.fileListCharset), CharsetRecoder::Open("")};
  if (!recoders.descriptions || !recoders.settings) {
    log.Error("FileListCharset %s is no character set known here; no file list written",
              config.fileListCharset.c_str());
    return FileListResult::kUnknownCharset;
  }
  return std::nullopt;
}

FileListResult Logged(Log& log, const Config& config, bool written,
                      const std::vector<FileListArea>& listed) {
  const std::string& dir = config.fileListDir;
  if (!written) {
    log.Error("Couldn't write the file lists in %s (disk full?); the old ones stay", dir.c_str());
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
                                  const std::vector<FileListArea>& listed) {
  Recoders recoders;
  if (const auto refused = Refusal(log, config, recoders)) return *refused;
  HtmlListTexts texts{*recoders.descriptions, *recoders.settings, config.fileListUrl};
  std::vector<const Area*> areas;
  for (const FileListArea& area : listed) areas.push_back(area.area);
  ListsWriter writer(env, config, texts, areas);
  for (const FileListArea& area : listed) writer.Add(area);
  return Logged(log, config, writer.Finish(listed), listed);
}

// Each area is written while the files of the areas after it are still
// looked up.
FileListResult WriteFileLists(Env& env, Log& log, const Config& config,
                              const std::vector<const Area*>& areas) {
  Recoders recoders;
  if (const auto refused = Refusal(log, config, recoders)) return *refused;
  HtmlListTexts texts{*recoders.descriptions, *recoders.settings, config.fileListUrl};
  std::vector<const Area*> withFiles;
  for (const Area* area : areas)
    if (area->path) withFiles.push_back(area);
  ListsWriter writer(env, config, texts, withFiles);
  std::vector<FileListArea> listed;
  listed.reserve(withFiles.size());
  GatherFileListAreasInTurn(env, log, withFiles, [&](FileListArea& area) {
    writer.Add(area);
    listed.push_back(std::move(area));
  });
  return Logged(log, config, writer.Finish(listed), listed);
}

}  // namespace qv
