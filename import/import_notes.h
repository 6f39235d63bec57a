// What an import tells the sysop besides the configuration it writes: each
// setting of the fidoconfig files that Quarvelt has no counterpart for, each
// one it had to change or make up, and the errors that keep it from writing
// anything. Every note names the file and line it is about. No note ever
// carries the value of a setting: values may be passwords.
#pragma once

#include <string>
#include <vector>

namespace qv {

// A line of a fidoconfig file; line 0 for the file as a whole, an empty file
// for what no line says (a setting the import made up).
struct SourcePlace {
  std::string file;
  int line = 0;

  friend bool operator==(const SourcePlace&, const SourcePlace&) = default;
};

enum class NoteKind {
  kNotImported,  // read, but Quarvelt has nothing it could become
  kNotYet,       // a counterpart is still to be built
  kChanged,      // imported, but not as it was, or made up where nothing was
  kWarning,      // the file itself looks wrong, but the library reads it so
  kError,        // nothing is written
};

struct ImportNote {
  NoteKind kind = NoteKind::kNotImported;
  SourcePlace place;
  std::string keyword;  // the keyword (or keyword and option) it is about
  std::string text;
};

// More notes than this are no setup but a file of noise: the next one is an
// error that ends the import, and none is kept after it.
inline constexpr size_t kMaxImportNotes = 200000;

class ImportNotes {
 public:
  void NotImported(const SourcePlace& place, const std::string& keyword,
                   const std::string& text = "no counterpart in Quarvelt; not imported");
  void NotYet(const SourcePlace& place, const std::string& keyword, const std::string& text);
  void Changed(const SourcePlace& place, const std::string& keyword, const std::string& text);
  void Warning(const SourcePlace& place, const std::string& text);
  void Error(const SourcePlace& place, const std::string& text);

  bool failed() const { return errors_ > 0; }
  // Whether the notes are at their bound: reading goes no further.
  bool full() const { return notes_.size() > kMaxImportNotes; }
  int errors() const { return errors_; }
  const std::vector<ImportNote>& all() const { return notes_; }
  size_t Count(NoteKind kind) const;

 private:
  void Add(ImportNote note);

  std::vector<ImportNote> notes_;
  int errors_ = 0;
};

// "FILE:LINE: KEYWORD: TEXT" (the parts that are there), one line without
// its line end.
std::string FormatNote(const ImportNote& note);

}  // namespace qv
