#include "app/run_sequence.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/check_command.h"
#include "app/command_file.h"
#include "app/command_interpreter.h"
#include "app/command_line.h"
#include "app/config_location.h"
#include "app/exit_codes.h"
#include "app/import_command.h"
#include "app/run_entry.h"
#include "archive/zrp_writer.h"
#include "core/area_list.h"
#include "core/config_batch.h"
#include "core/config_reader.h"
#include "core/config_writer.h"
#include "core/run_context.h"
#include "core/status_mail.h"
#include "core/stream_text.h"
#include "core/version.h"
#include "manager/help_text.h"
#include "manager/manager_commands.h"
#include "manager/robot_replies.h"
#include "platform/group_id.h"
#include "tic/announce/announce_packet.h"
#include "tic/announce/announce_queue.h"
#include "tic/outbound/outbound_session.h"
#include "tic/sending/leftovers.h"
#include "tic/sending/send_steps.h"

namespace qv {

namespace {

// How long a run waits for another run on the same node to finish. A run
// that cannot get the lock ends without touching anything.
constexpr std::chrono::seconds kRunLockWait{120};

// The lock belongs to the file itself: a run started through a symbolic link
// and one started with the real name lock the same file.
std::string LockPathFor(Env& env, const std::string& configPath) {
  const std::optional<std::string> real = env.RealPath(configPath);
  return (real ? *real : configPath) + ".lock";
}

// A lock file that cannot even be created guards nothing (the configuration
// beside it cannot be written either), so the run goes on without it.
bool TakeRunLock(Env& env, const std::string& lockPath, std::unique_ptr<RunLock>& lock) {
  lock = env.LockRun(lockPath, kRunLockWait);
  return lock || !env.Stat(lockPath);
}

// Why the lock could not be had: a holder (named where the system tells
// who it is), or else locking itself failed (a file system without locks, a
// lock file made by another user, a link in its place).
std::string RunLockFailure(Env& env, const std::string& lockPath) {
  const std::optional<int64_t> holder = env.RunLockHolder(lockPath);
  if (!holder) return "Can't take the run lock " + lockPath;
  if (*holder == 0) return "Another run holds " + lockPath;
  return "Process " + std::to_string(*holder) + " holds " + lockPath;
}

void OpenLog(RunContext& run, const RunEntry& entry) {
  if (run.config.logFile.empty()) return;
  if (!run.log.Open(run.config.logFile))
    PrintLineTo(entry.errors, "Can't open logfile " + run.config.logFile + " (" +
                                  run.log.openFailure() + "); messages go to the console only");
}

void ChooseSecretAccess(RunContext& run) {
  const std::string& group = run.config.mailerGroup;
  if (group.empty()) return;
  run.secretAccess.group = GroupIdOf(group);
  if (!run.secretAccess.group)
    run.log.Message("Unknown group %s (MailerGroup): files with passwords are made 0600",
                    group.c_str());
}

void ReportCommandLineSyntaxError(const RunEntry& entry, const std::string& command) {
  const auto usage = UsageLine(command);
  if (!usage) return;
  PrintLineTo(entry.errors, "Wrong words for " + command + "; usage: " + *usage);
}

// OK when every command was carried out.
CommandResult DispatchCommands(RunContext& run, RunEntry& entry, const CommandOutputs& outputs,
                               const std::vector<std::string>& words) {
  if (words.empty()) return kCommandOk;
  const std::string& first = words.front();
  if (!first.empty() && first[0] == '@')
    return ExecuteCommandFile(run, entry, outputs, first.substr(1));
  const CommandResult result = ExecuteCommand(run, entry, outputs, words);
  if (result == kCommandSyntaxError) ReportCommandLineSyntaxError(entry, first);
  return result;
}

void ReleaseLists(Config& config) {
  config.ReleaseAreas();
  config.ReleaseUsers();
  config.ReleaseGroups();
}

}  // namespace

int RunExitCode(const Config& config, uint16_t runFlags, CommandResult commands) {
  // Whatever else the run did: a script must see that a command failed.
  if (commands != kCommandOk) return kCommandFailedExit;
  if ((runFlags & kRunAnnouncementsWritten) && config.afterAnnounce != 0)
    return config.afterAnnounce;
  if ((runFlags & kRunRequestsProcessed) && config.afterRequest != 0) return config.afterRequest;
  return 0;
}

int RunQuarvelt(Env& env, int argc, const char* const* argv, std::FILE* console,
                std::FILE* errors) {
  // An import makes a configuration: it needs none, takes no node's lock,
  // and its words are its own.
  if (IsImportRequest(argc, argv)) return ImportFidoconfigCommand(env, argc, argv, console, errors);
  RunEntry entry{console, errors, {}, 0};
  RunContext run(env, console, errors);
  const CommandLine commandLine = ParseCommandLine(argc, argv);
  switch (commandLine.request) {
    case CommandLineRequest::kUsageError:
      PrintTo(errors, "quarvelt: " + commandLine.error + "\n" + UsageText());
      return kUsageExit;
    case CommandLineRequest::kHelp:
      PrintTo(console, OptionsHelpText() + std::string(HelpText()));
      return 0;
    case CommandLineRequest::kVersion:
      PrintTo(console, std::string("Quarvelt ") + kVersionText + "\n");
      return 0;
    case CommandLineRequest::kCheck:
    case CommandLineRequest::kRun:
      break;
  }
  const ConfigLocation location =
      FindConfigFile(env, commandLine.configPath, argc > 0 ? argv[0] : nullptr);
  if (commandLine.request == CommandLineRequest::kCheck) return CheckNode(env, location, console);
  if (location.path.empty()) {
    PrintTo(entry.errors, NoConfigReport(location));
    return kConfigErrorExit;
  }
  entry.configPath = location.path;
  run.configPath = location.path;
  // A lock is made only beside a configuration that is there.
  if (!IsConfigFile(env, entry.configPath)) {
    PrintTo(entry.errors, ConfigErrorReport(entry.configPath, ConfigReadResult{}));
    return kConfigErrorExit;
  }
  run.log.SetQuiet(commandLine.quiet);

  // One run at a time per node: a run that waited reads the configuration
  // only now, so it sees what the other run wrote.
  const std::string lockPath = LockPathFor(env, entry.configPath);
  std::unique_ptr<RunLock> lock;
  if (!TakeRunLock(env, lockPath, lock)) {
    PrintLineTo(entry.errors, RunLockFailure(env, lockPath) + "; giving up");
    return kNoRunLockExit;
  }

  const ConfigReadResult read = ReadConfig(env, entry.configPath, run.config);
  if (read.status != ConfigReadStatus::kRead) {
    PrintTo(entry.errors, ConfigErrorReport(entry.configPath, read));
    return kConfigErrorExit;
  }
  OpenLog(run, entry);
  // A new version of the configuration or the area list beside it that a
  // killed run never put in place is nobody's: only runs under the lock
  // write them.
  ClearNewVersionsIn(run.env, run.log, DirectoryOf(entry.configPath));
  ChooseSecretAccess(run);
  AnnounceQueue announcements;
  AnnounceInit(run, announcements);
  RobotReplies replies;

  CommandResult commands = kCommandOk;
  {
    // Everything this run sends goes through one session; leaving this block
    // closes its archives and then lets go of the nodes' busy flags, before
    // the status mail tells of what was sent.
    ZrpWriter packer;
    QueueAnnouncer announcer(announcements);
    OutboundSession outbound(&packer, &announcer);
    commands = DispatchCommands(run, entry,
                                CommandOutputs{outbound, announcements, replies, console, errors},
                                commandLine.words);
    // What the commands left in the run's batch (files of HATCH, SEND and
    // RESCAN, the configuration they changed) goes in place before anything
    // is told of it; a failure is logged, and the records left open are
    // completed by a later run.
    (void)CommitBatch(run, outbound);
    ReportWaitingSends(run);
  }

  // The packets go in one batch with the notes of the records they
  // announce: a file is announced once, by this run or, when the packets
  // cannot be written, by the next.
  const bool packets = WriteAnnouncements(run, announcements) == PacketsWritten::kSome;
  NoteAnnounced(run, announcements.records);
  if (CommitRun(run) == BatchCommit::kFailed) {
    if (packets) run.log.Message("Announcements not written; the next run makes them");
  } else if (packets) {
    entry.runFlags |= kRunAnnouncementsWritten;
  }
  WriteStatusMail(run);
  CloseNetmailArea(run);
  run.log.Close();
  ReleaseLists(run.config);
  // Still under the run lock: the next run reads what this one used.
  run.clockNames.Flush();
  return RunExitCode(run.config, entry.runFlags, commands);
}

}  // namespace qv
