#include "tic/file_lists/html_file_list.h"

#include <charconv>

#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/file_lists/html_text.h"
#include "tic/file_lists/text_file_list.h"

namespace qv {

namespace {

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em 2em}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{text-align:left;vertical-align:top;padding:.2em .6em;border-bottom:1px solid #ddd}"
    "table.files td:nth-child(2),table.areas td:nth-child(n+3){text-align:right;white-space:nowrap}"
    "table.files td:nth-child(3){white-space:nowrap}";

std::string Number(uint64_t n) { return std::to_string(n); }

// A row per file: name (linked), size, date, description; each line of the
// long description on a line of its own below it. Kept small: a list of
// many thousand files is one page.
void AddFileRow(std::string& out, HtmlListTexts& texts, ListDates& dates,
                const std::string& hrefStart, const FileListEntry& file) {
  out += "<tr><td><a href=\"";
  out += hrefStart;
  AppendUrlSegment(out, file.name);
  out += "\">";
  AppendHtmlText(out, texts.descriptions, file.name);
  out += "</a></td><td>";
  char size[24];
  out.append(size, static_cast<size_t>(std::to_chars(size, size + sizeof size, file.size).ptr - size));
  out += "</td><td>";
  out += dates.Of(file.date);
  out += "</td><td>";
  AppendHtmlText(out, texts.descriptions, file.description);
  for (const std::string_view more : file.longDescription) {
    out += "<br>";
    AppendHtmlText(out, texts.descriptions, more);
  }
  out += "</td></tr>\n";
}

std::string AreaTitle(HtmlListTexts& texts, const Area& area) {
  std::string title = HtmlText(texts.descriptions, area.tag);
  if (!area.description.empty()) title += " &#8211; " + HtmlText(texts.descriptions, area.description);
  return title;
}

}  // namespace

std::string FileHref(const std::string& baseUrl, const Area& area, const std::string& name) {
  std::string href = baseUrl;
  if (!href.empty() && href.back() != '/') href += '/';
  const std::string dir = BaseNameOf(WithoutTrailingSlash(area.path.value_or("")));
  if (!dir.empty()) href += UrlSegment(dir) + "/";
  return href + UrlSegment(name);
}

namespace {

// What the link of every file of the area starts with, ready for the page.
std::string HrefStart(HtmlListTexts& texts, const Area& area) {
  return HtmlText(texts.settings, FileHref(texts.baseUrl, area, ""));
}

}  // namespace

std::string HtmlPageStart(HtmlListTexts& texts, const std::string& title,
                          const std::string& backHref) {
  const std::string shown = HtmlText(texts.settings, title);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += shown;
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
  if (!backHref.empty())
    out += "<p><a href=\"" + HtmlText(texts.settings, backHref) + "\">All areas</a></p>\n";
  out += "<h1>" + shown + "</h1>\n";
  return out;
}

std::string HtmlAreaIndex(HtmlListTexts& texts, const std::vector<AreaPlace>& places) {
  std::string out =
      "<table class=\"areas\">\n<thead><tr><th>Area</th><th>Description</th><th>Files</th>"
      "<th>Bytes</th></tr></thead>\n<tbody>\n";
  for (const AreaPlace& place : places) {
    const Area& area = *place.area->area;
    out += "<tr><td><a href=\"" + HtmlText(texts.settings, place.href) + "\">";
    out += HtmlText(texts.descriptions, area.tag);
    out += "</a></td><td>" + HtmlText(texts.descriptions, area.description) + "</td>";
    out += "<td>" + Number(place.area->files.size()) + "</td>";
    out += "<td>" + Number(place.area->bytes) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  return out;
}

void AppendHtmlAreaSection(std::string& out, HtmlListTexts& texts, const AreaPlace& place) {
  const FileListArea& listed = *place.area;
  out.reserve(out.size() + listed.files.size() * 256 + 512);
  out += "<section id=\"" + HtmlText(texts.settings, place.id) + "\">\n<h2>";
  out += AreaTitle(texts, *listed.area);
  out += "</h2>\n";
  if (listed.files.empty()) {
    out += "<p>No files.</p>\n</section>\n";
    return;
  }
  out +=
      "<table class=\"files\">\n<thead><tr><th>Name</th><th>Size</th><th>Date</th>"
      "<th>Description</th></tr></thead>\n<tbody>\n";
  const std::string hrefStart = HrefStart(texts, *listed.area);
  ListDates dates;
  for (const FileListEntry& file : listed.files) AddFileRow(out, texts, dates, hrefStart, file);
  out += "</tbody>\n</table>\n";
  out += "<p>" + Number(listed.files.size()) + " files, " + Number(listed.bytes) + " bytes</p>\n";
  out += "</section>\n";
}

std::string HtmlAreaSection(HtmlListTexts& texts, const AreaPlace& place) {
  std::string out;
  AppendHtmlAreaSection(out, texts, place);
  return out;
}

std::string HtmlPageEnd() { return "</body>\n</html>\n"; }

}  // namespace qv
