// The three text templates of announcements (header, one block per file,
// footer), each from the file its setting names or built in. Loaded once at
// the start of a run.
#pragma once

#include <cstddef>
#include <string>

#include "core/config.h"
#include "platform/env.h"

namespace qv {

// A template file gives at most this many characters; the rest is left out.
inline constexpr size_t kMaxTemplateLength = 1023;

inline constexpr const char* kDefaultAnnHeader = "The following files arrived at %A on %DE %TE:\n\n";
inline constexpr const char* kDefaultAnnText =
    " File: %FN (%FS bytes), Area: %FA, Origin: %FO\n Desc: %FD\n\n";
inline constexpr const char* kDefaultAnnFooter = "\nAll files processed by Quarvelt\n\n";
inline constexpr const char* kDefaultAnnSubject = "New files from %G";
inline constexpr const char* kDefaultAnnPart = "(Part %d of %d)";

struct AnnounceTemplates {
  std::string header = kDefaultAnnHeader;
  std::string text = kDefaultAnnText;
  std::string footer = kDefaultAnnFooter;
};

// The templates the configuration names (AnnHeader, AnnText, AnnFooter).
// A file that is not named, cannot be opened or is no plain file gives the
// built-in template. Each line end (LF and the CRs before it) becomes one
// LF; zero bytes are left out.
AnnounceTemplates LoadAnnounceTemplates(Env& env, const Config& config);

// The template of one file, as above; fallback when there is none.
std::string LoadTemplateFile(Env& env, const std::string& path, const std::string& fallback);

}  // namespace qv
