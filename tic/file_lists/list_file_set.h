// The files of the file lists, each written beside its name and renamed over
// it only once every one of them is whole and on the disk: a web server
// never serves part of one, and a crash or a full disk leaves each file the
// old one or the whole new one. The files are flushed to the disk together,
// then renamed in the order they were written, then their directory is
// flushed once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace qv {

class ListFileSet {
 public:
  // dir ends in '/'.
  ListFileSet(Env& env, std::string dir) : env_(env), dir_(std::move(dir)) {}
  // Whatever did not take its name is removed again.
  ~ListFileSet();
  ListFileSet(const ListFileSet&) = delete;
  ListFileSet& operator=(const ListFileSet&) = delete;

  // Each false once anything failed; no file then takes its name.
  // The next file, beside name; the one before is complete.
  [[nodiscard]] bool Open(const std::string& name);
  // To the file opened last, in one write call.
  [[nodiscard]] bool Append(std::string_view chunk);
  [[nodiscard]] bool Finish();

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  bool CloseFile();

  Env& env_;
  std::string dir_;
  std::vector<std::string> paths_;  // of every file opened, in order
  size_t renamed_ = 0;              // of them
  std::unique_ptr<FileHandle> file_;
  bool failed_ = false;
};

}  // namespace qv
