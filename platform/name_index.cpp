#include "platform/name_index.h"

#include "platform/wildcard.h"

namespace qv {

DirectoryNameIndex::Names& DirectoryNameIndex::NamesOf(const std::string& dir) {
  auto [at, fresh] = dirs_.try_emplace(dir);
  if (fresh)
    for (const DirEntry& entry : env_.Search(dir, "*", SearchKind::kWithDirectories))
      at->second.emplace(FoldedCase(entry.name), entry.name);
  return at->second;
}

std::optional<std::string> DirectoryNameIndex::Find(const std::string& dir,
                                                    const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (env_.Stat(dir + name)) return name;
  Names& names = NamesOf(dir);
  const auto found = names.find(FoldedCase(name));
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
  if (known != dirs_.end()) known->second.insert_or_assign(FoldedCase(name), name);
}

}  // namespace qv
