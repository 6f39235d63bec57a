// The files of the file lists, each written beside its name and renamed over
// it only once every one of them is whole and on the disk: a web server
// never serves part of one, and a crash or a full disk leaves each file the
// old one or the whole new one. The files are flushed to the disk together,
// then given their names in the order they were opened, then their
// directory is flushed once (of very many files, the complete ones so far
// are, every few dozen).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/file_ops.h"

namespace qv {

class ListFileSet {
 public:
  // dir ends in '/'.
  ListFileSet(Env& env, std::string dir) : env_(env), dir_(std::move(dir)) {}
  // Whatever did not take its name is removed again (with files_).
  ListFileSet(const ListFileSet&) = delete;
  ListFileSet& operator=(const ListFileSet&) = delete;

  // Each false once anything failed; no file then takes its name.
  // A file beside name, known by its number from then on.
  [[nodiscard]] bool Open(const std::string& name, size_t& file);
  // In one write call.
  [[nodiscard]] bool Append(size_t file, std::string_view chunk);
  // Nothing more is written to the file: it may take its name before
  // Finish, with the complete ones opened before or after it.
  void Close(size_t file);
  [[nodiscard]] bool Finish();
  // What failed first, for the log: "can't create files.txt (Permission
  // denied)"; empty while nothing has.
  const std::string& failure() const { return failure_; }

 private:
  bool Fail(std::string what) {
    if (!failed_) failure_ = std::move(what);
    failed_ = true;
    return false;
  }
  // The complete files made durable and given their names, in the order
  // they were opened.
  bool Commit();

  Env& env_;
  std::string dir_;
  // A file stays open until it takes its name: only the very file written
  // ever does.
  struct File {
    std::string name;
    NewVersion written;
    bool complete = false;
    bool named = false;
  };
  std::vector<File> files_;
  size_t waiting_ = 0;  // complete, not yet named
  bool failed_ = false;
  std::string failure_;
};

}  // namespace qv
