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

// The index names every area: renamed into place last, so that it never
// links to a page that is not there yet.
bool WritePages(ListFileSet& out, std::string& buffer, HtmlListTexts& texts,
                const std::string& title, const std::vector<FileListArea>& listed,
                const std::vector<std::string>& pages) {
  std::vector<AreaPlace> places;
  for (size_t i = 0; i < listed.size(); ++i) {
    places.push_back({&listed[i], pages[i], "files"});
    buffer.clear();
    buffer += HtmlPageStart(texts, title + ": " + listed[i].area->tag, kIndexPageName);
    AppendHtmlAreaSection(buffer, texts, places.back());
    buffer += HtmlPageEnd();
    if (!out.Open(pages[i]) || !out.Append(buffer)) return false;
  }
  buffer.clear();
  buffer += HtmlPageStart(texts, title, {}) + HtmlAreaIndex(texts, places) + HtmlPageEnd();
  return out.Open(kIndexPageName) && out.Append(buffer);
}

// The index and the first area go in the first write, the end of the page
// in the last.
bool WriteOnePage(ListFileSet& out, std::string& buffer, HtmlListTexts& texts,
                  const std::string& title, const std::vector<FileListArea>& listed) {
  std::vector<AreaPlace> places;
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string id = "area-" + std::to_string(i + 1);
    places.push_back({&listed[i], "#" + id, id});
  }
  if (!out.Open(kIndexPageName)) return false;
  buffer.clear();
  buffer += HtmlPageStart(texts, title, {}) + HtmlAreaIndex(texts, places);
  for (size_t i = 0; i < places.size(); ++i) {
    AppendHtmlAreaSection(buffer, texts, places[i]);
    if (i + 1 < places.size()) {
      if (!out.Append(buffer)) return false;
      buffer.clear();
    }
  }
  buffer += HtmlPageEnd();
  return out.Append(buffer);
}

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

// The plain-text list is written area by area as the areas come; the pages
// follow once every area is there, as the index at their top counts them
// all. Each area is made in the one buffer, which keeps its room from area
// to area, and written in one call.
class ListsWriter {
 public:
  ListsWriter(Env& env, const Config& config, HtmlListTexts& texts)
      : config_(config), texts_(texts), out_(env, config.fileListDir) {
    written_ = out_.Open(kTextListName);
  }

  void AddText(const FileListArea& area) {
    if (!written_) return;
    buffer_.clear();
    AppendTextListOfArea(buffer_, area);
    written_ = out_.Append(buffer_);
  }

  [[nodiscard]] bool Finish(const std::vector<FileListArea>& listed) {
    const std::string title = PageTitle(config_);
    std::vector<const Area*> areas;
    for (const FileListArea& area : listed) areas.push_back(area.area);
    return written_ &&
           (config_.fileListPerArea
                ? WritePages(out_, buffer_, texts_, title, listed, AreaPageNames(areas))
                : WriteOnePage(out_, buffer_, texts_, title, listed)) &&
           out_.Finish();
  }

 private:
  const Config& config_;
  HtmlListTexts& texts_;
  ListFileSet out_;
  std::string buffer_;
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
  ListsWriter writer(env, config, texts);
  for (const FileListArea& area : listed) writer.AddText(area);
  return Logged(log, config, writer.Finish(listed), listed);
}

// Each area's text is written while the files of the areas after it are
// still looked up.
FileListResult WriteFileLists(Env& env, Log& log, const Config& config,
                              const std::vector<const Area*>& areas) {
  Recoders recoders;
  if (const auto refused = Refusal(log, config, recoders)) return *refused;
  HtmlListTexts texts{*recoders.descriptions, *recoders.settings, config.fileListUrl};
  ListsWriter writer(env, config, texts);
  std::vector<FileListArea> listed;
  listed.reserve(areas.size());
  GatherFileListAreasInTurn(env, log, areas, [&](FileListArea& area) {
    writer.AddText(area);
    listed.push_back(std::move(area));
  });
  return Logged(log, config, writer.Finish(listed), listed);
}

}  // namespace qv
