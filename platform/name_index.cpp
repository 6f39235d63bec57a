#include "platform/name_index.h"

namespace qv {

namespace {

// ASCII letters only, as EqualsNoCase compares.
std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace

DirectoryNameIndex::Names& DirectoryNameIndex::NamesOf(const std::string& dir) {
  auto [at, fresh] = dirs_.try_emplace(dir);
  if (fresh)
    for (const DirEntry& entry : env_.Search(dir, "*", SearchKind::kWithDirectories))
      at->second.emplace(Folded(entry.name), entry.name);
  return at->second;
}

std::optional<std::string> DirectoryNameIndex::Find(const std::string& dir,
                                                    const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (env_.Stat(dir + name)) return name;
  Names& names = NamesOf(dir);
  const auto found = names.find(Folded(name));
  if (found == names.end()) return std::nullopt;
  if (env_.Stat(dir + found->second)) return found->second;
  names.erase(found);
  return std::nullopt;
}

std::string DirectoryNameIndex::ExistingPath(const std::string& dir, const std::string& name) {
  const auto found = Find(dir, name);
  return dir + (found ? *found : name);
}

void DirectoryNameIndex::Added(const std::string& dir, const std::string& name) {
  const auto known = dirs_.find(dir);
  // A directory not read yet reads the name with the rest.
  if (known != dirs_.end()) known->second.insert_or_assign(Folded(name), name);
}

}  // namespace qv
