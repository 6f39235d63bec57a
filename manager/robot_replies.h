// The netmail robot's replies to the request being carried out.
//
// A reply is collected while its request is carried out and split into
// parts of a little over 7000 characters, each with its own tear line. The
// parts are not stored at once: a reply must never announce a link the
// configuration on disk does not hold. The robot takes them when the
// request is done and stores them in the batch that writes the changed
// configuration and deletes the request (see request_robot.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/msg_base.h"
#include "core/run_context.h"

namespace qv {

class RobotReplies {
 public:
  // A part is written out once its text passes this length.
  static constexpr size_t kSplitLength = 7000;
  // The most text one part holds, its tear line included.
  static constexpr size_t kPartCapacity = 8191;
  // The most one listing entry takes.
  static constexpr size_t kEntryCapacity = 2047;
  // What ends a piece of reply that did not fit.
  static constexpr std::string_view kCutMarker = "\r[... cut: too long for one reply]\r";

  // A request was accepted: its replies get this header, and the request
  // (message number in the netmail area) is deleted once they are stored.
  void Begin(uint32_t request, const MsgHeader& header);

  // Appends the formatted text to the reply text; a piece that does not fit
  // behind what is collected is cut and ends with kCutMarker. Writes out a
  // part when the text is then longer than kSplitLength.
  void AppendReply(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same for a text that is already formatted, cut to at most limit
  // bytes first.
  void AppendPiece(std::string_view piece, size_t limit = kPartCapacity);
  // Ends the reply text with the tear line and keeps it as one part.
  void FlushReply();
  // Whether the reply text collected since the last part is empty.
  bool empty() const { return text_.empty(); }

  // Whether the request of that number was answered in this run already (a
  // second REQUEST of the run must not answer it again).
  bool Answered(uint32_t request) const { return answered_.count(request) != 0; }

  struct Part {
    uint32_t request;
    MsgHeader header;
    std::string text;
  };
  const std::vector<Part>& parts() const { return parts_; }
  // The parts kept so far, handed over; none are kept afterwards.
  std::vector<Part> TakeParts() { return std::exchange(parts_, {}); }

 private:
  uint32_t request_ = 0;
  MsgHeader header_;
  std::string text_;
  std::vector<Part> parts_;
  std::set<uint32_t> answered_;
};

}  // namespace qv
