// A temp directory for one test, removed with everything in it afterwards,
// and small helpers to lay out and read back the files of a node.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, with a trailing '/'.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  // Writes a file below the directory (parent directories are made).
  void Write(const std::string& name, const std::string& contents) const;
  // The same, readable by the owner alone, as the program writes the files
  // that hold passwords (a sending record, a control file sent on).
  void WriteSecret(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name) const;
  // Names in a subdirectory (or the directory itself for ""), sorted.
  std::vector<std::string> List(const std::string& name = "") const;

 private:
  std::string path_;
};

// Reads or writes a file at an absolute path.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
// Everything written to stream so far (a tmpfile standing in for a console).
std::string ReadStream(std::FILE* stream);

// Runs a program with arguments (no shell), optionally in a directory and
// with extra environment entries ("TZ=UTC"); collects its standard output
// and standard error and returns its exit code (-1 when it could not run,
// 128+n when killed by signal n). The run is killed after timeoutSeconds.
// fileSizeLimit >= 0 caps every file the program writes at that many bytes
// (RLIMIT_FSIZE, with SIGXFSZ ignored), so writes past it fail as on a full
// disk.
struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir = "",
                         const std::vector<std::string>& extraEnv = {}, int timeoutSeconds = 60,
                         long long fileSizeLimit = -1);

// Path of a program built by this project (quarvelt, unzorp, zorpdir).
std::string BinaryPath(const std::string& name);

}  // namespace qv::test
