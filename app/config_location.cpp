/*
 * Finds the configuration file by building a list of candidate paths and taking the first that is
 * a file. The list stays in the ConfigLocation, so NoConfigReport can name each place when path is
 * left empty.
 */
#include "app/config_location.h"

#include "platform/environment_variable.h"
#include "platform/program_path.h"

#ifndef QV_SYSCONFDIR
#define QV_SYSCONFDIR "/usr/local/etc/quarvelt"
#endif

namespace qv {

namespace {

constexpr const char* kConfigFileName = "QUARVELT.CFG";

std::string BesideTheProgram(const char* argv0) {
  const std::string program = ProgramPath(argv0);
  // Keeps the separator: /opt/qv/quarvelt gives /opt/qv/QUARVELT.CFG. A program path without one
  // gives the bare file name, which is relative to the current directory.
  const size_t cut = program.find_last_of("\\:/");
  return (cut == std::string::npos ? std::string() : program.substr(0, cut + 1)) + kConfigFileName;
}

}  // namespace

std::string SystemConfigPath() { return std::string(QV_SYSCONFDIR) + "/" + kConfigFileName; }

ConfigLocation FindConfigFile(Env& env, const std::optional<std::string>& option,
                              const char* argv0) {
  // A path from -C is returned unchecked and without fallback; RunQuarvelt tests it with
  // IsConfigFile before it makes a lock.
  if (option) return ConfigLocation{*option, {*option}};
  ConfigLocation location;
  if (const auto variable = EnvironmentVariable(kConfigVariable))
    location.tried.push_back(*variable);
  location.tried.push_back(BesideTheProgram(argv0));
  location.tried.push_back(SystemConfigPath());
  for (const std::string& path : location.tried)
    if (IsConfigFile(env, path)) {
      location.path = path;
      break;
    }
  return location;
}

bool IsConfigFile(Env& env, const std::string& path) {
  const auto info = env.Stat(path);
  return info && !info->isDirectory;
}

std::string NoConfigReport(const ConfigLocation& location) {
  std::string report = "No configuration file; looked for";
  for (size_t i = 0; i < location.tried.size(); ++i)
    report += (i ? ", " : " ") + location.tried[i];
  return report + "\n";
}

}  // namespace qv
