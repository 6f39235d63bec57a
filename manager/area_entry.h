// The area entry of the listings: marker, tag and the description broken
// into lines at a width. The console listings use width 50 and line feeds,
// the netmail robot width 40 and carriage returns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace qv {

inline constexpr size_t kConsoleEntryWidth = 50;
// Continuation lines of a description start under its first column.
inline constexpr size_t kEntryIndent = 23;

// "  " marker, the tag left-aligned in 20 columns (a longer one whole), then
// the description. A line of the description grows word by word while fewer
// than width characters lie between its start and the end of a word; the
// last word always joins the line before it. A word that alone reaches the
// width is cut after width - 1 characters. Every line ends with lineEnd.
std::string FormatAreaEntry(const Area& area, char marker, size_t width,
                            std::string_view lineEnd);

enum class AreaSelection {
  kConnected,              // areas the user has a link in
  kAvailable,              // areas of the user's groups, "*" where linked
  kAvailableNotConnected,  // areas of the user's groups without a link
};

struct ListedArea {
  const Area* area;
  char marker;
};

// The areas of the selection for user, in configuration order, with their
// markers.
std::vector<ListedArea> SelectAreas(const Config& config, const User& user,
                                    AreaSelection selection);

// "Areas connected to 2:240/1:" and the like.
std::string ListingHeading(AreaSelection selection, const User& user);

// Heading, an empty line, then one entry per selected area.
std::string FormatAreaListing(const Config& config, const User& user, AreaSelection selection,
                              size_t width, std::string_view lineEnd);

}  // namespace qv
