/*
 * Carries out the import from its words to its exit code. ImportFidoconfigCommand parses the
 * words, lets ImportFidoconfig build the whole configuration text in memory, and prints the notes
 * before it looks at the outcome. Output starts only when no password was missing and the result
 * is ok, so a failed import leaves no file behind. The text then goes either to a new file through
 * WriteOutput or to the given stream, and the summary comes last.
 */
#include "app/import_command.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/exit_codes.h"
#include "import/fidoconfig_import.h"
#include "platform/environment.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

constexpr const char* kUsage = "usage: quarvelt import-fidoconfig FILE [-o OUT]\n";
constexpr std::string_view kPasswordLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kPasswordLength = 8;

struct ImportWords {
  std::string file;
  std::optional<std::string> out;
};

// Starts at 2, behind the program name and the import word. FILE and -o may come in either order
// but once each; a second one, an unknown option or an empty word gives nullopt, which the caller
// answers with the usage. A lone "-" is accepted as FILE.
std::optional<ImportWords> ParseWords(int argc, const char* const* argv) {
  ImportWords words;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "-o" && i + 1 < argc && !words.out) {
      words.out = argv[++i];
    } else if (word.size() > 2 && word.starts_with("-o") && !words.out) {
      words.out = std::string(word.substr(2));
    } else if (words.file.empty() && !word.empty() && (word == "-" || word[0] != '-')) {
      words.file = std::string(word);
    } else {
      return std::nullopt;
    }
  }
  if (words.file.empty() || (words.out && words.out->empty())) return std::nullopt;
  return words;
}

void Print(std::FILE* stream, const std::string& text) {
  if (!stream) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Passwords for links without a usable one, from the system's random
// source; empty when there is none (the import then fails rather than
// make up a guessable one).
std::string RandomPassword(Env& env) {
  OpenResult source = env.Open("/dev/urandom", OpenMode::kReadFollowingLinks);
  if (!source.ok()) return {};
  // Bytes past the last whole run of the letters are passed over, so that
  // every letter is as likely as every other.
  const size_t letters = kPasswordLetters.size();
  // With 36 letters this is 256 - 4 = 252: byte 251 gives index 35, the last letter, and 252 to
  // 255 are dropped. Kept, those four would make the first four letters likelier.
  const size_t usable = 256 - 256 % letters;
  std::string password;
  // A source that keeps giving only passed-over bytes is no random one.
  for (int reads = 0; password.size() < kPasswordLength && reads < 64; ++reads) {
    unsigned char bytes[32];
    // A short read counts as failure, so no byte is used that the source did not fill.
    if (source.file->Read(bytes, sizeof bytes) != static_cast<int64_t>(sizeof bytes)) return {};
    for (const unsigned char byte : bytes)
      if (byte < usable && password.size() < kPasswordLength)
        password += kPasswordLetters[byte % letters];
  }
  if (password.size() < kPasswordLength) return {};
  return password;
}

// Writes text as the new file out, readable by its owner alone; never over
// a file that is there, and never a part of it.
int WriteOutput(Env& env, const std::string& out, const std::string& text, std::FILE* errors) {
  // An early answer for the common case; a file that appears after this test is met by
  // TakeFreeName below.
  if (env.Stat(out)) {
    Print(errors, out + " is there already; not replaced, nothing written\n");
    return kImportCantCreateExit;
  }
  int error = 0;
  NewVersion written;
  if (WriteNewVersion(env, out, text, true, written, &error, FileAccess{true, std::nullopt}) !=
      NewFileStatus::kWritten) {
    Print(errors, "Can't write " + out + " (" + OpenFailureText(OpenStatus::kFailed, error) +
                      "); nothing written\n");
    return kImportCantCreateExit;
  }
  // Up to here the text is not under its final name. Only this step gives it that name, and
  // kExists means that another file has taken it meanwhile.
  const NewFileStatus named = written.TakeFreeName();
  if (named != NewFileStatus::kWritten) {
    Print(errors, out + (named == NewFileStatus::kExists ? " is there already; not replaced"
                                                         : ": can't give the file its name") +
                      ", nothing written\n");
    return kImportCantCreateExit;
  }
  // The file is complete and named by now, so a failed flush is reported but does not change the
  // exit code.
  if (!env.SyncDirectory(DirectoryOf(out)))
    Print(errors, "Can't flush the directory of " + out + " to disk\n");
  return 0;
}

std::string Summary(const FidoconfigImport& result) {
  size_t notImported = 0, changed = 0;
  for (const ImportNote& note : result.notes) {
    if (note.kind == NoteKind::kNotImported || note.kind == NoteKind::kNotYet) ++notImported;
    if (note.kind == NoteKind::kChanged) ++changed;
  }
  return "Imported " + std::to_string(result.users) + " links as users and " +
         std::to_string(result.areas) + " file areas; " + std::to_string(notImported) +
         " settings not imported, " + std::to_string(changed) + " changed or made up (above)\n";
}

}  // namespace

// Only the first word counts, and RunQuarvelt asks before it parses options: with -q in front, the
// import word is an ordinary command word.
bool IsImportRequest(int argc, const char* const* argv) {
  return argc > 1 && std::string_view(argv[1]) == kImportWord;
}

int ImportFidoconfigCommand(Env& env, int argc, const char* const* argv, std::FILE* out,
                            std::FILE* errors) {
  const std::optional<ImportWords> words = ParseWords(argc, argv);
  if (!words) {
    Print(errors, kUsage);
    return kUsageExit;
  }
  NodeFidoconfigFiles files(env, EnvironmentVariable);
  bool noRandom = false;
  // Without a random password the callback hands back "-" so that the import can finish and its
  // notes be shown; noRandom then keeps that text from being written.
  const FidoconfigImport result = ImportFidoconfig(files, words->file, [&] {
    std::string password = RandomPassword(env);
    if (password.empty()) noRandom = true;
    return password.empty() ? std::string("-") : password;
  });
  std::string report;
  for (const ImportNote& note : result.notes) report += FormatNote(note) + "\n";
  Print(errors, report);
  if (noRandom) {
    Print(errors, "No random source (/dev/urandom) for new passwords; nothing written\n");
    return kConfigErrorExit;
  }
  if (!result.ok) {
    size_t errorCount = 0;
    // The comparison adds 1 for each error note and 0 for the others.
    for (const ImportNote& note : result.notes) errorCount += note.kind == NoteKind::kError;
    Print(errors, std::to_string(errorCount) + (errorCount == 1 ? " error" : " errors") +
                      ": nothing written\n");
    return kConfigErrorExit;
  }
  if (words->out) {
    const int written = WriteOutput(env, *words->out, result.configText, errors);
    if (written != 0) return written;
  } else if (out) {
    std::fwrite(result.configText.data(), 1, result.configText.size(), out);
    // Output is buffered, so a full disk may show only at the flush; ferror also catches a failure
    // of the fwrite before it.
    if (std::fflush(out) != 0 || std::ferror(out)) {
      Print(errors, "Can't write the configuration to standard output\n");
      return kImportWriteExit;
    }
  }
  Print(errors, Summary(result));
  return 0;
}

}  // namespace qv
