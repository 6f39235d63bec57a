/*
 * Gives a record that lacks a description the one ReadArchiveDescription finds in its data file;
 * when none is found, the record stays as it was.
 */
#include "tic/descriptions/archive_description.h"

#include "tic/descriptions/diz_reader.h"

namespace qv {

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

bool LacksDescription(const TicInfo& tic) {
  if (tic.desc && !IsBlank(*tic.desc)) return false;
  for (const std::string& line : tic.descLines)
    if (!IsBlank(line)) return false;
  for (const std::string& line : tic.ldesc)
    if (!IsBlank(line)) return false;
  return true;
}

bool TakeArchiveDescription(Log& log, TicInfo& tic, BufFile& data, uint64_t length) {
  if (!LacksDescription(tic)) return false;
  std::optional<ArchiveDescription> found = ReadArchiveDescription(data, length);
  if (!found) return false;
  tic.desc = found->description;
  // Set together with desc because the control file writer prefers descLines whenever it holds
  // any: blank lines the record came with would otherwise be written instead of the new text.
  tic.descLines = {found->description};
  tic.ldesc = std::move(found->longLines);
  log.Message("  Description taken from the file's %s", found->member.c_str());
  return true;
}

}  // namespace qv
