// An area's dupe list: its entries and the bytes written for them.
#include "fuzz/fuzz_check.h"
#include "tic/areas/dupe_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t capacity = fuzz::TakeByte(input);
  const std::vector<DupeEntry> entries = DecodeDupeEntries(input, capacity);
  fuzz::Check(entries.size() <= capacity, "no more entries than the list holds");
  const std::string written = EncodeDupeEntries(entries);
  fuzz::Check(input.starts_with(written), "the entries are the list's first bytes");
  fuzz::Check(DecodeDupeEntries(written, capacity) == entries, "written entries read back");
  return 0;
}
