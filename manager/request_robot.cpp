#include "manager/request_robot.h"

#include <cstdio>

#include "core/config_batch.h"
#include "core/config_reader.h"
#include "core/node_address.h"
#include "core/stream_text.h"
#include "manager/request_lines.h"
#include "manager/request_sender.h"
#include "manager/robot_answers.h"

namespace qv {

namespace {

// The most of a request's text that is read.
constexpr uint32_t kMaxRequestText = 8192;
constexpr uint32_t kReplyAttributes = kMsgPrivate | kMsgKillSent | kMsgLocal;

RequestsProcessed Tell(std::FILE* console, const char* text) {
  PrintLineTo(console, text);
  return RequestsProcessed::kNone;
}

MsgHeader ReplyHeader(RunContext& run, const MsgHeader& request, const User& user) {
  MsgHeader reply;
  reply.attributes = kReplyAttributes;
  reply.fromName = kNetmailFromName;
  reply.toName = request.fromName;
  reply.subject = "Your recent request";
  reply.destination = user.address;
  reply.origin = ReplyOrigin(run.config, user.address);
  reply.dateWritten = reply.dateArrived = PackDate(run.env.Now());
  return reply;
}

void AnswerOptions(RunContext& run, const User& user, const RequestOptions& options,
                   RobotReplies& replies) {
  if (options.list) AnswerListing(run, user, AreaSelection::kAvailable, replies);
  if (options.query) AnswerListing(run, user, AreaSelection::kConnected, replies);
  if (options.help) AnswerHelp(run, replies);
}

void CarryOutLines(RunContext& run, User& user, std::string_view text, RobotReplies& replies) {
  RequestLines lines(text);
  RequestLine line;
  while (lines.Next(line)) {
    switch (line.kind) {
      case RequestLineKind::kIgnored:
        break;
      case RequestLineKind::kEnd:
        return;
      case RequestLineKind::kAdd:
        AddByName(run, user, line.argument, replies);
        break;
      case RequestLineKind::kRemove:
        RemoveByName(run, user, line.argument, replies);
        break;
      case RequestLineKind::kCommand:
        AnswerCommand(run, user, line.argument, line.line, replies);
        break;
    }
  }
}

// The sender of a request to the robot whose subject holds its password;
// none (logged) for anyone else.
User* AcceptedSender(RunContext& run, const MsgHeader& header, RequestOptions& options) {
  NodeAddress lookedUp;
  User* user = FindRequestSender(run.config, WithOwnZone(run.config, header.origin), lookedUp);
  if (!user) {
    run.log.Message("Message to RAID from unknown user %s", FormatAddress(lookedUp).c_str());
    return nullptr;
  }
  const std::string address = FormatAddress(user->address);
  switch (CheckRequestSubject(*user, header.subject, options)) {
    case PasswordCheck::kAccepted:
      return user;
    case PasswordCheck::kMissing:
      run.log.Message("Missing password in message to RAID from user %s", address.c_str());
      return nullptr;
    case PasswordCheck::kWrong:
      run.log.Message("Wrong password in message to RAID from user %s", address.c_str());
      return nullptr;
  }
  return nullptr;
}

// Whether the message was a request the robot carried out.
bool ProcessMessage(RunContext& run, MsgHandle& message, RobotReplies& replies) {
  MsgHeader header;
  message.Read(&header, 0, 0, nullptr);
  if (!IsRobotName(run.config, header.toName)) return false;
  RequestOptions options;
  User* user = AcceptedSender(run, header, options);
  if (!user) return false;
  const std::string address = FormatAddress(user->address);
  run.log.Message("Processing request from %s", address.c_str());
  std::string text;
  message.Read(nullptr, 0, kMaxRequestText, &text);

  replies.Begin(message.number(), ReplyHeader(run, header, *user));
  AnswerOptions(run, *user, options, replies);
  CarryOutLines(run, *user, text, replies);
  if (!replies.empty()) replies.FlushReply();
  run.log.Message("Finished processing user %s", address.c_str());
  return true;
}

// What the configuration on disk holds again, after a request that could
// not be answered: its changes are not applied.
void ForgetChanges(RunContext& run) {
  if (!run.configChanged || run.configPath.empty()) return;
  Config config;
  if (ReadConfig(run.env, run.configPath, config).status != ConfigReadStatus::kRead) return;
  run.config = std::move(config);
  run.configChanged = false;
}

// Stores the replies of the request just carried out, the configuration it
// changed and the request's deletion as one batch: each of them is there
// afterwards, or none. False (logged) when the batch failed; the request
// then stays, unapplied.
bool CommitRequest(RunContext& run, MsgArea& area, uint32_t request, RobotReplies& replies) {
  const int64_t now = run.env.Now();
  for (RobotReplies::Part& part : replies.TakeParts()) {
    const uint32_t number = area.ReserveMsg();
    if (number == 0) {
      run.log.Message("Argh, couldn't create message");
      AbandonBatch(run.env, run.batch);
      ForgetChanges(run);
      return false;
    }
    run.batch.newFiles[area.MsgPath(number)] = EncodeMessage(part.header, part.text, now);
  }
  run.batch.directories.insert(area.directory());
  if (const auto path = area.PathOfMsg(request)) run.batch.removals.push_back({*path});
  const BatchCommit committed = CommitRun(run);
  if (committed == BatchCommit::kCommitted) return true;
  run.log.Message("Argh, couldn't create message");
  if (committed == BatchCommit::kFailed) ForgetChanges(run);
  return false;
}

}  // namespace

RequestsProcessed ProcessRequests(RunContext& run, RobotReplies& replies, std::FILE* console) {
  if (run.config.netmail.empty()) return Tell(console, "Error: No netmail path specified");
  // Seen afresh: the tosser may have stored requests since the area was
  // opened earlier in the run.
  MsgArea* area = ReopenNetmailArea(run);
  if (!area) return Tell(console, "Error: Illegal netmail path specified");
  RequestsProcessed processed = RequestsProcessed::kNone;
  // Only numbers that are there: the highest may be in the billions.
  for (uint32_t number = area->NextMsg(0); number != 0; number = area->NextMsg(number)) {
    if (replies.Answered(number)) continue;
    auto message = area->OpenMsg(number);
    // Whether it is a request cannot be told: it stays for a later run.
    if (!message) {
      run.log.Message("Can't read netmail message %u; it stays as it is", number);
      continue;
    }
    if (!ProcessMessage(run, *message, replies)) continue;
    // Requests are answered in the order they came: one that stays for the
    // next run is not overtaken by a later one.
    if (!CommitRequest(run, *area, number, replies)) {
      run.log.Message("  request %u and the requests after it stay for the next run", number);
      break;
    }
    processed = RequestsProcessed::kSome;
  }
  return processed;
}

}  // namespace qv
