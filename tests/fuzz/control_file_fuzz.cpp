// A control file from a link: read it, write the faithful copy a sysop gets
// for a refused file, and read that again. The copy must give back every
// value, and each of its lines must be one the reader takes whole.
#include "fuzz/fuzz_check.h"
#include "fuzz/tic_record_compare.h"
#include "tic/control/tic_reader.h"
#include "tic/control/tic_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const TicInfo first = ParseTicText(fuzz::Bytes(data, size));
  const std::string copy = FormatBadTic(first);
  fuzz::Check(fuzz::LinesFit(copy), "every line of the copy fits the reader's line");
  fuzz::Check(fuzz::SameRecord(first, ParseTicText(copy)), "the copy reads back the same");
  return 0;
}
