// fidoconfig files held in memory, for tests and fuzz targets: each name
// is a file (its own identity), and the environment is a map too.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "import/fidoconfig_files.h"

namespace qv::test {

class MemoryFidoconfigFiles : public FidoconfigFiles {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> environment;

  FidoFile Read(const std::string& path) override {
    FidoFile file;
    file.identity = path;
    const auto found = files.find(path);
    if (found == files.end())
      file.failure = "missing";
    else
      file.text = found->second;
    return file;
  }

  std::optional<std::string> Environment(const std::string& name) override {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace qv::test
