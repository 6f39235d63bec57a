#include "manager/robot_replies.h"

#include <algorithm>
#include <cstdarg>

#include "core/text.h"

namespace qv {

namespace {

std::string TearLine() { return std::string("--- ") + kNetmailFromName + "\r"; }

}  // namespace

void RobotReplies::Begin(uint32_t request, const MsgHeader& header) {
  request_ = request;
  header_ = header;
  text_.clear();
  answered_.insert(request);
}

void RobotReplies::AppendReply(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string piece = FormatList(format, args);
  va_end(args);
  AppendPiece(piece);
}

void RobotReplies::AppendPiece(std::string_view piece, size_t limit) {
  // Before a piece the text is never longer than kSplitLength, so the room
  // left always holds the marker.
  const size_t room = std::min(limit, kPartCapacity - TearLine().size() - text_.size());
  if (piece.size() <= room) {
    text_.append(piece);
  } else {
    text_.append(piece.substr(0, room - kCutMarker.size()));
    text_.append(kCutMarker);
  }
  if (text_.size() > kSplitLength) FlushReply();
}

void RobotReplies::FlushReply() {
  text_ += TearLine();
  parts_.push_back(Part{request_, header_, std::move(text_)});
  text_.clear();
}

}  // namespace qv
