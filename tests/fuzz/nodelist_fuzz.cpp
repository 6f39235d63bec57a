// A nodelist file, searched for the address its first eight bytes give.
// An entry's fields joined by commas are its line.
#include "fuzz/fuzz_check.h"
#include "manager/nodelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  int16_t numbers[4] = {};
  for (int16_t& number : numbers) {
    const uint8_t low = fuzz::TakeByte(input);
    number = static_cast<int16_t>((fuzz::TakeByte(input) << 8 | low) & 0x7FFF);
  }
  BufFile file = BufFile::FromBytes(std::string(input));
  const auto entry =
      SearchNodelist(file, NodeAddress{numbers[0], numbers[1], numbers[2], numbers[3]});
  if (!entry) return 0;
  fuzz::Check(entry->size() <= kMaxNodelistFields, "no more fields than an entry holds");
  std::string joined = entry->front();
  for (size_t i = 1; i < entry->size(); ++i) joined += "," + (*entry)[i];
  fuzz::Check(joined.size() <= kMaxNodelistLine, "an entry comes from a line short enough");
  fuzz::Check(input.find(joined) != std::string_view::npos, "an entry is a line of the file");
  return 0;
}
