// The files of the file lists, each written beside its name and renamed over
// it only once every one of them is whole and on the disk: a web server
// never serves part of one, and a crash or a full disk leaves each file the
// old one or the whole new one. The files are flushed to the disk together,
// then renamed in the order they were opened, then their directory is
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
  // A file beside name, known by its number from then on.
  [[nodiscard]] bool Open(const std::string& name, size_t& file);
  // In one write call.
  [[nodiscard]] bool Append(size_t file, std::string_view chunk);
  // Nothing more is written to it (it is kept open no longer).
  void Close(size_t file);
  [[nodiscard]] bool Finish();

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }

  Env& env_;
  std::string dir_;
  std::vector<std::string> paths_;  // of every file opened, in order
  std::vector<std::unique_ptr<FileHandle>> open_;  // by number; empty once closed
  size_t renamed_ = 0;  // of paths_
  bool failed_ = false;
};

}  // namespace qv
