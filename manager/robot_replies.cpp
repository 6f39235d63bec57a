#include "manager/robot_replies.h"

#include <algorithm>
#include <cstdarg>

#include "core/text.h"

namespace qv {

namespace {

std::string TearLine() { return std::string("--- ") + kNetmailFromName + "\r"; }

[[nodiscard]] bool StorePart(MsgArea& area, const RobotReplies::Part& part) {
  std::unique_ptr<MsgHandle> message = area.CreateMsg();
  if (!message) return false;
  const auto length = static_cast<uint32_t>(part.text.size());
  return message->Write(false, &part.header, part.text, length) && message->Close();
}

}  // namespace

void RobotReplies::Begin(uint32_t request, const MsgHeader& header) {
  request_ = request;
  header_ = header;
  text_.clear();
  if (answered_.insert(request).second) order_.push_back(request);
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

void RobotReplies::Deliver(RunContext& run, bool configSaved) {
  if (order_.empty()) return;
  if (!configSaved) {
    run.log.Message("Configuration not written: %zu netmail requests are left for the next run",
                    order_.size());
    return;
  }
  MsgArea* area = NetmailArea(run);
  if (!area) {
    run.log.Message("Illegal netmail path given, can't proceed correctly");
    return;
  }
  std::set<uint32_t> unanswered;
  for (const Part& part : parts_) {
    if (StorePart(*area, part)) continue;
    run.log.Message("Argh, couldn't create message");
    unanswered.insert(part.request);
  }
  for (uint32_t request : order_) {
    if (unanswered.count(request)) {
      run.log.Message("  request %u stays for the next run", request);
      continue;
    }
    if (!area->KillMsg(request)) run.log.Message("Can't delete request %u", request);
  }
  parts_.clear();
  order_.clear();
}

}  // namespace qv
