#include "tic/file_lists/write_file_lists.h"

#include <memory>
#include <set>

#include "core/node_address.h"
#include "platform/wildcard.h"
#include "tic/file_lists/html_file_list.h"
#include "tic/file_lists/list_file_output.h"
#include "tic/file_lists/file_list_areas.h"
#include "tic/file_lists/text_file_list.h"

namespace qv {

namespace {

struct Recoders {
  std::unique_ptr<CharsetRecoder> descriptions;
  std::unique_ptr<CharsetRecoder> settings;
};

std::string PageTitle(const Config& config) { return "Files at " + FormatAddress(config.address); }

bool WriteText(Env& env, const std::string& dir, const std::vector<FileListArea>& listed) {
  ListFileOutput out(env, dir + kTextListName);
  if (!out.Open()) return false;
  for (const FileListArea& area : listed)
    if (!out.Append(TextListOfArea(area))) return false;
  return out.Finish();
}

// The index names every area: written last, so that it never links to a
// page that is not there yet.
bool WritePages(Env& env, const std::string& dir, HtmlListTexts& texts, const std::string& title,
                const std::vector<FileListArea>& listed, const std::vector<std::string>& pages) {
  std::vector<AreaPlace> places;
  for (size_t i = 0; i < listed.size(); ++i) {
    places.push_back({&listed[i], pages[i], "files"});
    ListFileOutput out(env, dir + pages[i]);
    const std::string pageTitle = title + ": " + listed[i].area->tag;
    if (!out.Open() || !out.Append(HtmlPageStart(texts, pageTitle, kIndexPageName)) ||
        !out.Append(HtmlAreaSection(texts, places.back())) || !out.Append(HtmlPageEnd()) ||
        !out.Finish())
      return false;
  }
  ListFileOutput index(env, dir + kIndexPageName);
  return index.Open() && index.Append(HtmlPageStart(texts, title, {})) &&
         index.Append(HtmlAreaIndex(texts, places)) && index.Append(HtmlPageEnd()) &&
         index.Finish();
}

bool WriteOnePage(Env& env, const std::string& dir, HtmlListTexts& texts, const std::string& title,
                  const std::vector<FileListArea>& listed) {
  std::vector<AreaPlace> places;
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string id = "area-" + std::to_string(i + 1);
    places.push_back({&listed[i], "#" + id, id});
  }
  ListFileOutput out(env, dir + kIndexPageName);
  if (!out.Open() || !out.Append(HtmlPageStart(texts, title, {})) ||
      !out.Append(HtmlAreaIndex(texts, places)))
    return false;
  for (const AreaPlace& place : places)
    if (!out.Append(HtmlAreaSection(texts, place))) return false;
  return out.Append(HtmlPageEnd()) && out.Finish();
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
  const bool written =
      WriteText(env, dir, listed) &&
      (config.fileListPerArea ? WritePages(env, dir, texts, title, listed, AreaPageNames(areas))
                              : WriteOnePage(env, dir, texts, title, listed));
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
