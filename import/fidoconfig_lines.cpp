#include "import/fidoconfig_lines.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "import/fidoconfig_pattern.h"
#include "import/fidoconfig_variables.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// The characters CommentChar may choose.
constexpr std::string_view kCommentChars = "!#$%;";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

bool StartsNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

// The directive word followed by a blank: what comes after it.
std::optional<std::string_view> AfterWord(std::string_view line, std::string_view word) {
  if (line.size() <= word.size() || !StartsNoCase(line, word) || !IsBlank(line[word.size()]))
    return std::nullopt;
  return line.substr(word.size() + 1);
}

// A comment runs from the comment character at the start of the line, or
// from one with a blank before it and a blank (or the end) after it: a '#'
// inside a word ("a#b", "#b") is part of the value. Trailing blanks go too.
void StripComment(std::string& line, char commentChar) {
  if (!line.empty() && line[0] == commentChar) {
    line.clear();
    return;
  }
  for (size_t at = 1; at < line.size(); ++at) {
    if (line[at] != commentChar || !IsBlank(line[at - 1])) continue;
    if (at + 1 == line.size() || IsSpace(line[at + 1])) {
      line.resize(at - 1);
      break;
    }
  }
  line.resize(TrimRight(line).size());
}

struct OpenFile {
  std::string name;  // as the including line gives it
  std::string identity;
  std::string text;
  size_t position = 0;
  int line = 0;
};

struct Condition {
  bool state = false;
  bool inElse = false;
  bool wasTrue = false;
  SourcePlace place;
};

class LineReader {
 public:
  LineReader(FidoconfigFiles& files, const std::string& path, ImportNotes& notes,
             const FidoLineSink& take)
      : files_(files), notes_(notes), take_(take), variables_(files, path) {}

  void Read(const std::string& path);

 private:
  bool Open(const std::string& name, const SourcePlace& from);
  std::optional<std::string> PhysicalLine(OpenFile& file);
  std::optional<std::string> LogicalLine(OpenFile& file);
  void Take(std::string line, const SourcePlace& place);
  bool Directive(std::string_view line, const SourcePlace& place);
  std::optional<std::string> Expanded(std::string_view line, const SourcePlace& place,
                                      const std::string* keyword = nullptr);
  void If(std::string_view expression, const SourcePlace& place);
  void IfDefined(std::string_view rest, bool negate, const SourcePlace& place);
  void ElseIf(std::string_view expression, const SourcePlace& place);
  void Else(const SourcePlace& place);
  void EndIf(const SourcePlace& place);
  void SetVariable(std::string_view body, const SourcePlace& place);
  void Include(std::string_view body, const SourcePlace& place);
  void CommentChar(std::string_view body, const SourcePlace& place);
  std::optional<bool> Evaluate(std::string_view expression, const SourcePlace& place);
  void Push(bool state, const SourcePlace& place);
  bool Holds() const;
  void Fatal(const SourcePlace& place, const std::string& text);

  FidoconfigFiles& files_;
  ImportNotes& notes_;
  const FidoLineSink& take_;
  FidoVariables variables_;
  char commentChar_ = '#';
  std::vector<OpenFile> stack_;
  std::set<std::string> seen_;
  std::vector<Condition> conditions_;
  size_t bytes_ = 0;
  bool stopped_ = false;
};

void LineReader::Fatal(const SourcePlace& place, const std::string& text) {
  notes_.Error(place, text);
  stopped_ = true;
}

bool LineReader::Open(const std::string& name, const SourcePlace& from) {
  FidoFile file = files_.Read(name);
  const bool loop = std::any_of(stack_.begin(), stack_.end(),
                                [&](const OpenFile& open) { return open.identity == file.identity; });
  if (loop) {
    notes_.Error(from, "include of " + name + " makes a loop: it is being read already");
    return false;
  }
  if (!file.text) {
    notes_.Error(from, (stack_.empty() ? "can't read " : "can't open include file ") + name +
                           ": " + file.failure);
    return false;
  }
  if (!seen_.insert(file.identity).second) {
    // The library refuses a setup that reads one file twice.
    notes_.Error(from, name + " is included a second time");
    return false;
  }
  bytes_ += file.text->size();
  if (bytes_ > kMaxFidoconfigBytes) {
    Fatal(from, "the files hold more than " + std::to_string(kMaxFidoconfigBytes) + " bytes");
    return false;
  }
  stack_.push_back(OpenFile{name, file.identity, std::move(*file.text), 0, 0});
  return true;
}

// Up to the next line feed; carriage returns are dropped wherever they are.
std::optional<std::string> LineReader::PhysicalLine(OpenFile& file) {
  if (file.position >= file.text.size()) return std::nullopt;
  const size_t end = file.text.find('\n', file.position);
  const size_t stop = end == std::string::npos ? file.text.size() : end;
  std::string line;
  for (size_t at = file.position; at < stop; ++at)
    if (file.text[at] != '\r') line += file.text[at];
  file.position = stop == file.text.size() ? stop : stop + 1;
  ++file.line;
  return line;
}

// A line ending in a blank and a backslash goes on in the next one (without
// the backslash); at the end of the file it simply ends.
std::optional<std::string> LineReader::LogicalLine(OpenFile& file) {
  std::optional<std::string> line = PhysicalLine(file);
  if (!line) return std::nullopt;
  while (line->size() >= 2 && line->back() == '\\' && (*line)[line->size() - 2] == ' ') {
    line->pop_back();
    const std::optional<std::string> more = PhysicalLine(file);
    if (!more) break;
    *line += *more;
    if (line->size() > kMaxFidoLineBytes) break;
  }
  return line;
}

void LineReader::Read(const std::string& path) {
  if (!Open(path, SourcePlace{path, 0})) return;
  while (!stack_.empty() && !stopped_ && !notes_.full()) {
    OpenFile& file = stack_.back();
    const int first = file.line + 1;
    std::optional<std::string> line = LogicalLine(file);
    if (!line) {
      stack_.pop_back();
      continue;
    }
    const SourcePlace place{file.name, first};
    if (line->size() > kMaxFidoLineBytes) {
      Fatal(place, "line longer than " + std::to_string(kMaxFidoLineBytes) + " bytes");
      break;
    }
    if (line->find('\0') != std::string::npos) {
      notes_.Error(place, "line holds a NUL byte");
      continue;
    }
    Take(std::move(*line), place);
  }
  for (const Condition& open : conditions_)
    notes_.Warning(open.place, "if without its endif: what follows it to the end was read under it");
}

void LineReader::Take(std::string line, const SourcePlace& place) {
  line.erase(0, line.size() - TrimLeft(line).size());
  StripComment(line, commentChar_);
  if (line.empty() || Directive(line, place) || !Holds()) return;
  if (AfterWord(line, "set")) {
    if (const auto expanded = Expanded(line, place)) SetVariable(expanded->substr(4), place);
    return;
  }
  if (StartsNoCase(line, "include") && (line.size() == 7 || IsBlank(line[7]))) {
    if (const auto expanded = Expanded(line, place)) Include(std::string_view(*expanded).substr(7), place);
    return;
  }
  if (const auto body = AfterWord(line, "commentchar")) {
    CommentChar(*body, place);
    return;
  }
  const std::string keyword = line.substr(0, line.find_first_of(" \t"));
  if (const auto expanded = Expanded(line, place, &keyword))
    if (!take_(FidoLine{*expanded, place})) stopped_ = true;
}

// The if family is followed inside blocks that do not hold too, so that
// their nesting stays right.
bool LineReader::Directive(std::string_view line, const SourcePlace& place) {
  // Alone on its line, a word of the family still opens (or goes on with)
  // its block, so that the nesting stays right; the error keeps anything
  // from being written.
  for (const char* word : {"if", "ifdef", "ifndef", "elseif", "elif"}) {
    if (!EqualsNoCase(line, word)) continue;
    notes_.Error(place, std::string(word) + " without its condition");
    if (!StartsNoCase(line, "el")) Push(false, place);
    return true;
  }
  if (const auto rest = AfterWord(line, "if")) {
    If(*rest, place);
  } else if (const auto name = AfterWord(line, "ifdef")) {
    IfDefined(*name, false, place);
  } else if (const auto name = AfterWord(line, "ifndef")) {
    IfDefined(*name, true, place);
  } else if (const auto rest = AfterWord(line, "elseif")) {
    ElseIf(*rest, place);
  } else if (const auto rest = AfterWord(line, "elif")) {
    ElseIf(*rest, place);
  } else if (StartsNoCase(line, "else")) {
    Else(place);
  } else if (StartsNoCase(line, "endif")) {
    EndIf(place);
  } else {
    return false;
  }
  return true;
}

// A line of a keyword (keyword given) with a command in it is left out; a
// directive with one is an error, as nothing after it could be read right.
std::optional<std::string> LineReader::Expanded(std::string_view line, const SourcePlace& place,
                                                const std::string* keyword) {
  const FidoVariables::Expansion expansion = variables_.Expand(std::string(line), kMaxFidoLineBytes);
  switch (expansion.status) {
    case FidoVariables::ExpandStatus::kExpanded:
      return expansion.text;
    case FidoVariables::ExpandStatus::kCommand:
      // Which command would have given the value is nobody's business here.
      if (keyword)
        notes_.NotImported(place, *keyword,
                           "holds a command in backquotes, which the import never runs; not imported");
      else
        notes_.Error(place, "holds a command in backquotes, which the import never runs");
      break;
    case FidoVariables::ExpandStatus::kUndefined:
      notes_.Error(place, "variable [" + expansion.name +
                              "] is not defined (set it with set or in the environment)");
      break;
    case FidoVariables::ExpandStatus::kTooLong:
      Fatal(place, "line longer than " + std::to_string(kMaxFidoLineBytes) +
                       " bytes with its variables put in");
      break;
  }
  return std::nullopt;
}

bool LineReader::Holds() const {
  return std::all_of(conditions_.begin(), conditions_.end(),
                     [](const Condition& c) { return c.state; });
}

void LineReader::Push(bool state, const SourcePlace& place) {
  if (conditions_.size() >= static_cast<size_t>(kMaxConditionDepth)) {
    Fatal(place, "if blocks nested deeper than " + std::to_string(kMaxConditionDepth));
    return;
  }
  conditions_.push_back(Condition{state, false, state, place});
}

// An expression the import cannot evaluate (a variable not defined) opens
// a block that does not hold, so that the nesting stays right; the error
// keeps anything from being written.
void LineReader::If(std::string_view expression, const SourcePlace& place) {
  const auto expanded = Expanded(expression, place);
  const std::optional<bool> holds = expanded ? Evaluate(*expanded, place) : std::nullopt;
  Push(holds.value_or(false), place);
}

void LineReader::IfDefined(std::string_view rest, bool negate, const SourcePlace& place) {
  const auto expanded = Expanded(rest, place);
  const std::string_view name = expanded ? TrimRight(TrimLeft(*expanded)) : std::string_view();
  if (expanded && name.empty()) notes_.Error(place, "ifdef or ifndef without a name");
  const bool defined = !name.empty() && variables_.Get(std::string(name)).has_value();
  Push(!name.empty() && defined != negate, place);
}

void LineReader::ElseIf(std::string_view expression, const SourcePlace& place) {
  if (conditions_.empty() || conditions_.back().inElse) {
    notes_.Error(place, "elseif without its if");
    return;
  }
  Condition& open = conditions_.back();
  const auto expanded = Expanded(expression, place);
  if (open.wasTrue) {
    open.state = false;
    return;
  }
  open.state = open.wasTrue = expanded && Evaluate(*expanded, place).value_or(false);
}

void LineReader::Else(const SourcePlace& place) {
  if (conditions_.empty() || conditions_.back().inElse) {
    notes_.Error(place, "else without its if");
    return;
  }
  conditions_.back().inElse = true;
  conditions_.back().state = !conditions_.back().wasTrue;
}

void LineReader::EndIf(const SourcePlace& place) {
  if (conditions_.empty()) {
    notes_.Error(place, "endif without its if");
    return;
  }
  conditions_.pop_back();
}

// "[not] LEFT == RIGHT", or != =~ !~; the sides compared without regard to
// letter case, =~ and !~ against a pattern. The library has =~ hold when
// LEFT does not match and !~ when it does; the import reads the files as
// the library does, and says so.
std::optional<bool> LineReader::Evaluate(std::string_view expression, const SourcePlace& place) {
  std::string_view text = TrimLeft(expression);
  bool result = true;
  if (StartsNoCase(text, "not ")) {
    result = false;
    text = TrimLeft(text.substr(4));
  }
  size_t op = std::string_view::npos;
  bool quoted = false;
  for (size_t at = 0; at + 1 < text.size() && op == std::string_view::npos; ++at) {
    if (text[at] == '\\' && (text[at + 1] == '\\' || text[at + 1] == '"')) {
      ++at;
    } else if (text[at] == '"') {
      quoted = !quoted;
    } else if (!quoted && (text[at] == '=' || text[at] == '!') &&
               (text[at + 1] == '=' || text[at + 1] == '~')) {
      op = at;
    }
  }
  if (op == std::string_view::npos) {
    notes_.Error(place, "if without ==, !=, =~ or !~");
    return std::nullopt;
  }
  const bool pattern = text[op + 1] == '~';
  if (text[op] == '!') result = !result;
  const std::string_view left = TrimRight(text.substr(0, op));
  const std::string_view right = TrimRight(TrimLeft(text.substr(op + 2)));
  if (pattern) {
    notes_.Warning(place, "=~ holds when the text does not match the pattern, and !~ when it "
                          "does, as fidoconfig reads them; read so here too");
  }
  const bool flips = pattern ? FidoPatternMatch(left, right, true) : !EqualsNoCase(left, right);
  return flips ? !result : result;
}

// "set NAME=VALUE": VALUE in double quotes ends at the next one without a
// backslash before it; an empty VALUE takes NAME away.
void LineReader::SetVariable(std::string_view body, const SourcePlace& place) {
  const size_t equals = body.find('=');
  if (equals == std::string_view::npos) {
    notes_.Error(place, "set without '='");
    return;
  }
  const std::string name(TrimRight(TrimLeft(body.substr(0, equals))));
  std::string_view value = TrimLeft(body.substr(equals + 1));
  if (!value.empty() && value.front() == '"') {
    size_t close = 1;
    while (close < value.size() && (value[close] != '"' || value[close - 1] == '\\')) ++close;
    value = value.substr(1, close - 1);
  }
  variables_.Set(name, std::string(value));
}

void LineReader::Include(std::string_view body, const SourcePlace& place) {
  while (!body.empty() && IsBlank(body.front())) body.remove_prefix(1);
  const std::string name(TrimRight(body));
  if (name.empty()) {
    notes_.Error(place, "include without a file name");
    return;
  }
  if (stack_.size() >= static_cast<size_t>(kMaxIncludeDepth)) {
    Fatal(place, "includes nested deeper than " + std::to_string(kMaxIncludeDepth));
    return;
  }
  (void)Open(name, place);  // a failure is noted where it happens
}

void LineReader::CommentChar(std::string_view body, const SourcePlace& place) {
  body = TrimLeft(body);
  if (body.empty() || kCommentChars.find(body.front()) == std::string_view::npos) {
    notes_.Warning(place, "CommentChar takes one of " + std::string(kCommentChars) +
                              "; the comment character stays '" + commentChar_ + "'");
    return;
  }
  variables_.ChangeCommentChar(commentChar_, body.front());
  commentChar_ = body.front();
}

}  // namespace

void ReadFidoLines(FidoconfigFiles& files, const std::string& path, ImportNotes& notes,
                   const FidoLineSink& take) {
  LineReader reader(files, path, notes, take);
  reader.Read(path);
}

std::vector<FidoLine> ReadFidoLines(FidoconfigFiles& files, const std::string& path,
                                    ImportNotes& notes) {
  std::vector<FidoLine> lines;
  ReadFidoLines(files, path, notes, [&](const FidoLine& line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

}  // namespace qv
