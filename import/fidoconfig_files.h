// Where an import finds the files of a fidoconfig setup and the variables of
// its environment: the node's own file system and process, or what a test
// or a fuzz target hands in.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/env.h"

namespace qv {

// Files larger than this are no configuration: one is refused, not read.
inline constexpr size_t kMaxFidoconfigFileBytes = 16u << 20;

struct FidoFile {
  std::optional<std::string> text;  // none: it could not be read
  // The file itself, whatever name led to it: two names of one file are
  // one include.
  std::string identity;
  std::string failure;  // why it could not be read
};

class FidoconfigFiles {
 public:
  virtual ~FidoconfigFiles() = default;
  virtual FidoFile Read(const std::string& path) = 0;
  // A variable of the environment the files are read in; fidoconfig looks
  // there for every [NAME] no set line gave.
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// Reads through env (a relative name from the working directory, as the
// library does) and looks variables up with lookup.
class NodeFidoconfigFiles : public FidoconfigFiles {
 public:
  NodeFidoconfigFiles(Env& env, EnvironmentLookup lookup)
      : env_(env), lookup_(std::move(lookup)) {}
  FidoFile Read(const std::string& path) override;
  std::optional<std::string> Environment(const std::string& name) override;

 private:
  Env& env_;
  EnvironmentLookup lookup_;
};

}  // namespace qv
