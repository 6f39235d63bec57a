// A file held by another program: a child process takes an fcntl lock on it
// and keeps it until this object goes away (or Release() is called), exactly
// as a mailer or a second run would.
#pragma once

#include <sys/types.h>

#include <string>

namespace qv::test {

class HeldFile {
 public:
  enum class Lock { kRead, kWrite };
  // Returns once the child holds the lock; held() is false when it could not.
  explicit HeldFile(const std::string& path, Lock lock = Lock::kWrite);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const { return held_; }
  // The holding process, as the system names the holder of the lock.
  pid_t pid() const { return child_; }
  // Lets the child drop the lock and end; waits for it.
  void Release();

 private:
  pid_t child_ = -1;
  int release_ = -1;  // closing this pipe end tells the child to let go
  bool held_ = false;
};

}  // namespace qv::test
