#include "app/run_sequence.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/check_command.h"
#include "archive/zrp_writer.h"
#include "core/area_list.h"
#include "core/config_reader.h"
#include "core/config_writer.h"
#include "core/run_context.h"
#include "core/status_mail.h"
#include "manager/command_file.h"
#include "manager/command_interpreter.h"
#include "manager/help_text.h"
#include "manager/robot_replies.h"
#include "platform/group_id.h"
#include "platform/program_path.h"
#include "tic/announce_packet.h"
#include "tic/announce_queue.h"
#include "tic/outbound_session.h"
#include "tic/send_steps.h"

namespace qv {

namespace {

constexpr const char* kConfigFileName = "QUARVELT.CFG";

// How long a run waits for another run on the same node to finish. A run
// that cannot get the lock ends without touching anything.
constexpr std::chrono::seconds kRunLockWait{120};

struct CommandLine {
  std::string configPath;
  int firstWord = 1;
};

std::string DefaultConfigPath(const char* argv0) {
  const std::string program = ProgramPath(argv0);
  const size_t cut = program.find_last_of("\\:/");
  return (cut == std::string::npos ? std::string() : program.substr(0, cut + 1)) + kConfigFileName;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  const char* first = argc > 1 ? argv[1] : nullptr;
  if (first && first[0] == '-' && (first[1] == 'C' || first[1] == 'c')) {
    line.configPath = first + 2;
    line.firstWord = 2;
  } else {
    line.configPath = DefaultConfigPath(argc > 0 ? argv[0] : nullptr);
  }
  return line;
}

std::string LockPathFor(const std::string& configPath) { return configPath + ".lock"; }

// A lock file that cannot even be created guards nothing (the configuration
// beside it cannot be written either), so the run goes on without it.
bool TakeRunLock(Env& env, const std::string& configPath, std::unique_ptr<RunLock>& lock) {
  const std::string lockPath = LockPathFor(configPath);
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

void OpenLog(RunContext& run) {
  if (run.config.logFile.empty()) return;
  if (!run.log.Open(run.config.logFile)) ReportError(run, "Can't open logfile...");
}

void ChooseSecretAccess(RunContext& run) {
  const std::string& group = run.config.mailerGroup;
  if (group.empty()) return;
  run.secretAccess.group = GroupIdOf(group);
  if (!run.secretAccess.group)
    run.log.Message("Unknown group %s (MailerGroup): files with passwords are made 0600",
                    group.c_str());
}

void ReportCommandLineSyntaxError(RunContext& run, const std::string& command) {
  const auto usage = UsageLine(command);
  if (!usage || !run.console) return;
  std::fprintf(run.console, "Wrong words for %s; usage: %s\n", command.c_str(), usage->c_str());
  std::fflush(run.console);
}

void DispatchCommands(RunContext& run, const ActionOutputs& outputs, int argc,
                      const char* const* argv, int firstWord) {
  if (firstWord >= argc) return;
  const std::string first = argv[firstWord];
  if (!first.empty() && first[0] == '@') {
    ExecuteCommandFile(run, outputs, first.substr(1));
    return;
  }
  const std::vector<std::string> words(argv + firstWord, argv + argc);
  if (ExecuteCommand(run, outputs, words) == kCommandSyntaxError)
    ReportCommandLineSyntaxError(run, first);
}

// Whether the configuration file holds what the run has in memory.
[[nodiscard]] bool RewriteConfig(RunContext& run, bool configWasRead) {
  if (!run.configChanged) return true;
  // Without the file's contents a rewrite would replace the node's settings
  // with the defaults.
  if (!configWasRead) {
    ReportError(run, "Configuration " + run.configPath + " was not read; it is not rewritten");
    return false;
  }
  const ConfigWriteResult written = WriteConfig(run.env, run.configPath, run.config);
  if (written != ConfigWriteResult::kWritten) {
    run.log.Message("Can't write configuration file %s", run.configPath.c_str());
    if (written == ConfigWriteResult::kLineTooLong)
      run.log.Message("  a line would be longer than %zu characters: %.40s...", kMaxConfigLine,
                      OverlongConfigLine(FormatConfig(run.config))->c_str());
    return false;
  }
  const AreaListResult list = GenerateAreaList(run.env, run.config, run.configPath);
  if (list == AreaListResult::kWriteFailed)
    run.log.Message("Can't write area list file %s", run.config.areaFile.c_str());
  if (list == AreaListResult::kTemplateUnreadable)
    run.log.Message("Can't read area template %s; area list file %s not rewritten",
                    run.config.areaTemplate.c_str(), run.config.areaFile.c_str());
  return true;
}

void ReleaseLists(Config& config) {
  config.ReleaseAreas();
  config.ReleaseUsers();
  config.ReleaseGroups();
}

}  // namespace

int RunExitCode(const RunContext& run) {
  if ((run.runFlags & kRunAnnouncementsWritten) && run.config.afterAnnounce != 0)
    return run.config.afterAnnounce;
  if ((run.runFlags & kRunRequestsProcessed) && run.config.afterRequest != 0)
    return run.config.afterRequest;
  return 0;
}

int RunQuarvelt(Env& env, int argc, const char* const* argv, std::FILE* console,
                std::FILE* errors) {
  RunContext run(env, console, errors);
  const CommandLine commandLine = ParseCommandLine(argc, argv);
  run.configPath = commandLine.configPath;
  if (IsCheckRequest(argc, argv, commandLine.firstWord))
    return CheckNode(env, run.configPath, console);

  // One run at a time per node: a run that waited reads the configuration
  // only now, so it sees what the other run wrote.
  std::unique_ptr<RunLock> lock;
  if (!TakeRunLock(env, run.configPath, lock)) {
    ReportError(run, RunLockFailure(env, LockPathFor(run.configPath)) + "; giving up");
    return 0;
  }

  const ConfigReadResult read = ReadConfig(env, run.configPath, run.config);
  if (read.status == ConfigReadStatus::kSyntaxError) {
    if (console) {
      std::fputs(ConfigSyntaxErrorText(read.line).c_str(), console);
      std::fflush(console);
    }
    return 0;
  }
  OpenLog(run);
  ChooseSecretAccess(run);
  AnnounceQueue announcements;
  AnnounceInit(run, announcements);
  RobotReplies replies;

  {
    // Everything this run sends goes through one session; leaving this block
    // closes its archives and then lets go of the nodes' busy flags, before
    // the status mail tells of what was sent.
    ZrpWriter packer;
    OutboundSession outbound(&packer);
    DispatchCommands(run, ActionOutputs{outbound, announcements, replies}, argc, argv,
                     commandLine.firstWord);
    ReportWaitingSends(run);
  }

  const bool configSaved = RewriteConfig(run, read.status == ConfigReadStatus::kRead);
  // The robot's replies, once what they tell is on disk.
  replies.Deliver(run, configSaved);
  WriteAnnouncements(run, announcements);
  WriteStatusMail(run);
  CloseNetmailArea(run);
  run.log.Close();
  ReleaseLists(run.config);
  // Still under the run lock: the next run reads what this one used.
  run.clockNames.Flush();
  return RunExitCode(run);
}

}  // namespace qv
