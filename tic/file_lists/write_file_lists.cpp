#include "tic/file_lists/write_file_lists.h"

#include <memory>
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

// Each area is made in the one buffer, which keeps its room from area to
// area, and written in one call.
bool WriteText(ListFileSet& out, std::string& buffer, const std::vector<FileListArea>& listed) {
  if (!out.Open(kTextListName)) return false;
  for (const FileListArea& area : listed) {
    buffer.clear();
    AppendTextListOfArea(buffer, area);
    if (!out.Append(buffer)) return false;
  }
  return true;
}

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

FileListResult WriteFileListAreas(Env& env, Log& log, const Config& config,
                                const std::vector<FileListArea>& listed) {
  const std::string& dir = config.fileListDir;
  if (dir.empty()) {
    log.Error("No FileListDir set; no file list written");
    return FileListResult::kNotConfigured;
  }
  Recoders recoders{CharsetRecoder::Open(config.fileListCharset), CharsetRecoder::Open("")};
  if (!recoders.descriptions || !recoders.settings) {
    log.Error("FileListCharset %s is no character set known here; no file list written",
                config.fileListCharset.c_str());
    return FileListResult::kUnknownCharset;
  }
  HtmlListTexts texts{*recoders.descriptions, *recoders.settings, config.fileListUrl};
  const std::string title = PageTitle(config);
  std::vector<const Area*> areas;
  for (const FileListArea& area : listed) areas.push_back(area.area);
  ListFileSet out(env, dir);
  std::string buffer;
  const bool written =
      WriteText(out, buffer, listed) &&
      (config.fileListPerArea ? WritePages(out, buffer, texts, title, listed, AreaPageNames(areas))
                              : WriteOnePage(out, buffer, texts, title, listed)) &&
      out.Finish();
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

FileListResult WriteFileLists(Env& env, Log& log, const Config& config,
                              const std::vector<const Area*>& areas) {
  if (config.fileListDir.empty()) return WriteFileListAreas(env, log, config, {});
  std::vector<const Area*> withFiles;
  for (const Area* area : areas)
    if (area->path) withFiles.push_back(area);
  return WriteFileListAreas(env, log, config, GatherFileListAreas(env, log, withFiles));
}

}  // namespace qv
