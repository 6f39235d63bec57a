/*
 * Writes text to a stream and flushes it at once, then clears the error state so that a failed
 * write leaves no mark on the stream.
 */
#include "core/stream_text.h"

namespace qv {

void PrintTo(std::FILE* stream, std::string_view text) {
  if (!stream) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  std::clearerr(stream);
}

void PrintLineTo(std::FILE* stream, std::string_view line) {
  if (!stream) return;
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
  std::clearerr(stream);
}

}  // namespace qv
