// The HTML pages of the file list: one page with every area, or an index of
// the areas with a page for each. Plain HTML5 that needs no script: a
// heading per area, a table row per file (its name linked to the file, its
// size, date and description with the long description below it).
#pragma once

#include <string>
#include <vector>

#include "platform/charset.h"
#include "tic/file_lists/file_list_areas.h"

namespace qv {

struct HtmlListTexts {
  CharsetRecoder& descriptions;  // from the code page of the lists
  CharsetRecoder& settings;      // from UTF-8
  std::string baseUrl;           // what every link to a file starts with
};

// Where an area is shown: its page (one per area) or its section of the
// one page ("#area-N").
struct AreaPlace {
  const FileListArea* area = nullptr;
  std::string href;  // from the index or the top of the one page
  std::string id;    // of its section
};

std::string HtmlPageStart(HtmlListTexts& texts, const std::string& title,
                          const std::string& backHref);
// The areas with their number of files and bytes, each linked to its place.
std::string HtmlAreaIndex(HtmlListTexts& texts, const std::vector<AreaPlace>& places);
// The heading and the table of one area.
std::string HtmlAreaSection(HtmlListTexts& texts, const AreaPlace& place);
void AppendHtmlAreaSection(std::string& out, HtmlListTexts& texts, const AreaPlace& place);
std::string HtmlPageEnd();

// The link to a file of area: the base URL, the name of the area's
// directory and the file's name.
std::string FileHref(const std::string& baseUrl, const Area& area, const std::string& name);

}  // namespace qv
