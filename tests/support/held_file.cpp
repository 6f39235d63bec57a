#include "support/held_file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

HeldFile::HeldFile(const std::string& path, Lock lock) {
  int ready[2], release[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), lock == Lock::kWrite ? O_RDWR | O_CREAT : O_RDONLY, 0666);
    struct flock fl{};
    fl.l_type = lock == Lock::kWrite ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0) ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    char byte;
    // Holds the lock until the parent closes its end (or dies).
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  if (child_ < 0) {
    ::close(ready[0]);
    ::close(release[1]);
    return;
  }
  release_ = release[1];
  char answer = 'n';
  held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
}

void HeldFile::Release() {
  if (release_ >= 0) {
    ::close(release_);
    release_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
  }
  held_ = false;
}

HeldFile::~HeldFile() { Release(); }

}  // namespace qv::test
