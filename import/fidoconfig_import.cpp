#include "import/fidoconfig_import.h"

#include <algorithm>
#include <map>

#include "core/config_reader.h"
#include "core/config_comments.h"
#include "core/config_writer.h"
#include "core/text.h"
#include "import/fidoconfig_reader.h"

namespace qv {

namespace {

// The notes of each file together, by line, the files in the order they
// were first named; notes about the setup as a whole first.
std::vector<ImportNote> InFileOrder(const std::vector<ImportNote>& notes) {
  std::map<std::string, size_t> files;  // file -> its rank
  for (const ImportNote& note : notes) files.emplace(note.place.file, files.size());
  auto rank = [&](const ImportNote& note) {
    return std::make_pair(files.at(note.place.file), note.place.line);
  };
  std::vector<ImportNote> sorted = notes;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const ImportNote& a, const ImportNote& b) { return rank(a) < rank(b); });
  return sorted;
}

// The configuration as Quarvelt writes its own, checked to read back as it
// was made: anything else would be a file the next run refuses.
bool Written(Config& config, const std::string& path, ImportNotes& notes, std::string& text) {
  SortConfig(config);
  text = FormatConfig(config);
  if (const std::optional<std::string> line = OverlongConfigLine(text)) {
    // Only an Area line is named: a User line holds a password.
    const std::vector<std::string> words = SplitWords(*line, kConfigSeparators, 2);
    const std::string what = words.size() == 2 && words[0] == "Area"
                                 ? "the line of area " + words[1] + " (too many links?)"
                                 : "a User line (a link's name too long?)";
    notes.Error(SourcePlace{path, 0}, what + " would be longer than the " +
                                          std::to_string(kMaxConfigLine) +
                                          " characters a line of Quarvelt's configuration holds");
    return false;
  }
  Config again;
  const ConfigReadResult read = ReadConfigText(text, again);
  if (read.status != ConfigReadStatus::kRead) {
    notes.Error(SourcePlace{path, 0}, "the configuration made does not read back (line " +
                                          std::to_string(read.line) + "); nothing written");
    return false;
  }
  return true;
}

}  // namespace

FidoconfigImport ImportFidoconfig(FidoconfigFiles& files, const std::string& path,
                                  const PasswordMaker& makePassword) {
  FidoconfigImport result;
  ImportNotes notes;
  FidoNode node;
  Config config;
  // Read errors stop nothing here: the conversion notes what it can too.
  (void)ReadFidoconfig(files, path, node, notes);
  const bool converted = ConvertFidoNode(node, path, makePassword, config, notes);
  // On top, as a comment of the first line the file gets.
  config.comments.Add(SettingKey(config.sysop.empty() ? "Address" : "Sysop"),
                      {OnOneLine("# Imported from " + path + " by quarvelt import-fidoconfig."),
                       "# What it did not import, or changed, it listed on standard error."});
  if (converted && !notes.failed() && Written(config, path, notes, result.configText)) {
    result.ok = true;
    result.users = config.users.size();
    result.areas = config.areas.size();
  } else {
    result.configText.clear();
  }
  result.notes = InFileOrder(notes.all());
  return result;
}

}  // namespace qv
