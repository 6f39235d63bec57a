// One file of the file lists, written beside its name and renamed over it
// once whole and on the disk: a web server never serves part of one, and a
// crash or a full disk leaves the old file as it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/file_ops.h"

namespace qv {

class ListFileOutput {
 public:
  ListFileOutput(Env& env, std::string path) : env_(env), path_(std::move(path)) {}
  // One that was not finished is removed again (with file_).
  ListFileOutput(const ListFileOutput&) = delete;
  ListFileOutput& operator=(const ListFileOutput&) = delete;

  const std::string& path() const { return path_; }

  // Each false once anything failed; the file then never takes its name.
  [[nodiscard]] bool Open();
  // Written in one write call.
  [[nodiscard]] bool Append(std::string_view chunk);
  [[nodiscard]] bool Finish();

 private:
  bool Fail() {
    file_.Discard();
    failed_ = true;
    return false;
  }

  Env& env_;
  std::string path_;
  NewVersion file_;
  bool failed_ = false;
};

}  // namespace qv
