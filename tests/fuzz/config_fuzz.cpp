// A configuration file: read it; when it reads, the file the system rewrites
// from it must read again, and a second rewrite must give the same text.
#include "core/config_reader.h"
#include "core/config_writer.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  Config config;
  if (ReadConfigText(fuzz::Bytes(data, size), config).status != ConfigReadStatus::kRead) return 0;
  SortConfig(config);
  const std::string once = FormatConfig(config);
  // The writer refuses such a file and keeps the old one.
  if (OverlongConfigLine(once)) return 0;
  Config again;
  fuzz::Check(ReadConfigText(once, again).status == ConfigReadStatus::kRead,
              "a rewritten configuration reads");
  SortConfig(again);
  fuzz::Check(FormatConfig(again) == once, "a second rewrite changes nothing");
  return 0;
}
