#include "import/import_notes.h"

#include <algorithm>

#include "core/text.h"

namespace qv {

void ImportNotes::Add(ImportNote note) {
  if (full()) return;
  if (notes_.size() == kMaxImportNotes)
    note = {NoteKind::kError, note.place, "error",
            "more than " + std::to_string(kMaxImportNotes) + " notes; the import stops here"};
  if (note.kind == NoteKind::kError) ++errors_;
  notes_.push_back(std::move(note));
}

void ImportNotes::NotImported(const SourcePlace& place, const std::string& keyword,
                              const std::string& text) {
  Add({NoteKind::kNotImported, place, keyword, text});
}

void ImportNotes::NotYet(const SourcePlace& place, const std::string& keyword,
                         const std::string& text) {
  Add({NoteKind::kNotYet, place, keyword, text});
}

void ImportNotes::Changed(const SourcePlace& place, const std::string& keyword,
                          const std::string& text) {
  Add({NoteKind::kChanged, place, keyword, text});
}

void ImportNotes::Warning(const SourcePlace& place, const std::string& text) {
  Add({NoteKind::kWarning, place, "warning", text});
}

void ImportNotes::Error(const SourcePlace& place, const std::string& text) {
  Add({NoteKind::kError, place, "error", text});
}

size_t ImportNotes::Count(NoteKind kind) const {
  return static_cast<size_t>(std::count_if(notes_.begin(), notes_.end(),
                                           [&](const ImportNote& n) { return n.kind == kind; }));
}

std::string FormatNote(const ImportNote& note) {
  std::string line;
  if (!note.place.file.empty()) {
    line += note.place.file;
    if (note.place.line > 0) line += ":" + std::to_string(note.place.line);
    line += ": ";
  }
  if (!note.keyword.empty()) line += note.keyword + ": ";
  line += note.text;
  // A name from the files (a keyword, a path) must not start lines of its own.
  return OnOneLine(line);
}

}  // namespace qv
