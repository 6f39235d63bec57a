/*
 * Holds the variables of a setup and replaces "[name]" in its text by their values. Set values
 * hide environment variables of the same name. Expansion stops early at an undefined name, at a
 * command in backquotes, which is reported and not run, or once the text outgrows the limit.
 */
#include "import/fidoconfig_variables.h"

#include "platform/wildcard.h"

namespace qv {

namespace {

// The directory of the file with its '/', or "./", as the library names it.
std::string DirectoryOfConfig(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

FidoVariables::FidoVariables(FidoconfigFiles& files, const std::string& configPath)
    : files_(files) {
  Set("configdir", DirectoryOfConfig(configPath));
  Set("OS", "UNIX");
  // These characters stand for themselves, so "[[]" expands to a plain "[".
  for (const char* escape : {"[", "`", "\"", "'", "#"}) Set(escape, escape);
  // A module from the environment takes precedence over this default.
  if (!Get("module")) Set("module", kFileEchoModule);
}

std::optional<std::string> FidoVariables::Get(const std::string& name) const {
  const auto found = set_.find(FoldedCase(name));
  if (found != set_.end()) return found->second;
  return files_.Environment(name);
}

void FidoVariables::Set(const std::string& name, const std::string& value) {
  // After an erase, Get falls back to the environment.
  if (value.empty())
    set_.erase(FoldedCase(name));
  else
    set_[FoldedCase(name)] = value;
}

void FidoVariables::ChangeCommentChar(char from, char to) {
  // Removed before the new one is set, so that changing a character to itself keeps it defined.
  Set(std::string(1, from), "");
  Set(std::string(1, to), std::string(1, to));
}

FidoVariables::Expansion FidoVariables::Expand(const std::string& text, size_t limit) const {
  Expansion result;
  std::string& out = result.text;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const size_t close = c == '[' ? text.find(']', at + 1)
                         : c == '`' ? text.find('`', at + 1)
                                    : std::string::npos;
    // Without its closing partner the character is ordinary text.
    if (close == std::string::npos) {
      out += c;
    } else if (c == '`') {
      result.status = ExpandStatus::kCommand;
      result.name = text.substr(at + 1, close - at - 1);
      return result;
    } else {
      const std::string name = text.substr(at + 1, close - at - 1);
      const std::optional<std::string> value = Get(name);
      if (!value) {
        result.status = ExpandStatus::kUndefined;
        result.name = name;
        return result;
      }
      // The value is not scanned again, so brackets inside it stay as they are.
      out += *value;
      at = close;
    }
    if (out.size() > limit) {
      result.status = ExpandStatus::kTooLong;
      return result;
    }
  }
  return result;
}

}  // namespace qv
