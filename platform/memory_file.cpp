#include "platform/memory_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qv {

namespace {

class MemoryFile : public FileHandle {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

  int64_t Read(void* buffer, size_t count) override {
    if (position_ >= bytes_.size()) return 0;
    const size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int64_t>(n);
  }

  int64_t Write(const void* buffer, size_t count) override {
    if (position_ > bytes_.size()) bytes_.resize(position_);
    bytes_.replace(position_, std::min(count, bytes_.size() - position_),
                   static_cast<const char*>(buffer), count);
    position_ += count;
    return static_cast<int64_t>(count);
  }

  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    int64_t base = 0;
    if (origin == SeekOrigin::kCurrent) base = static_cast<int64_t>(position_);
    if (origin == SeekOrigin::kEnd) base = static_cast<int64_t>(bytes_.size());
    if (offset < -base) return -1;
    if (offset > std::numeric_limits<int64_t>::max() - base) return -1;
    position_ = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(position_);
  }

  int64_t Position() override { return static_cast<int64_t>(position_); }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

  bool Truncate(int64_t length) override {
    if (length < 0) return false;
    bytes_.resize(static_cast<size_t>(length));
    return true;
  }

  bool Sync() override { return true; }
  bool IsRegularFile() override { return true; }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace

std::unique_ptr<FileHandle> OpenMemoryFile(std::string bytes) {
  return std::make_unique<MemoryFile>(std::move(bytes));
}

}  // namespace qv
