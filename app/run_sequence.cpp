#include "app/run_sequence.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/check_command.h"
#include "app/import_command.h"
#include "archive/zrp_writer.h"
#include "core/area_list.h"
#include "core/config_reader.h"
#include "core/config_writer.h"
#include "core/run_context.h"
#include "core/status_mail.h"
#include "core/version.h"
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

enum class CommandLineRequest { kRun, kHelp, kVersion };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  std::string configPath;
  int firstWord = 1;
};

std::string DefaultConfigPath(const char* argv0) {
  const std::string program = ProgramPath(argv0);
  const size_t cut = program.find_last_of("\\:/");
  return (cut == std::string::npos ? std::string() : program.substr(0, cut + 1)) + kConfigFileName;
}

bool IsHelpOption(std::string_view word) {
  return word == "-h" || word == "--help" || word == "-?";
}

// -C/path and -C /path name the configuration; -h, --help and --version
// stand alone and need none.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (IsHelpOption(first)) {
    line.request = CommandLineRequest::kHelp;
  } else if (first == "--version") {
    line.request = CommandLineRequest::kVersion;
  } else if (first.size() >= 2 && first[0] == '-' && (first[1] == 'C' || first[1] == 'c')) {
    line.configPath = first.substr(2);
    line.firstWord = 2;
    if (line.configPath.empty() && argc > 2) {
      line.configPath = argv[2];
      line.firstWord = 3;
    }
  } else {
    line.configPath = DefaultConfigPath(argc > 0 ? argv[0] : nullptr);
  }
  return line;
}

// The lock belongs to the file itself: a run started through a symbolic link
// and one started with the real name lock the same file.
std::string LockPathFor(Env& env, const std::string& configPath) {
  const std::optional<std::string> real = env.RealPath(configPath);
  return (real ? *real : configPath) + ".lock";
}

// Console writes whose reader went away are dropped: the run goes on.
void PrintTo(std::FILE* stream, const std::string& text) {
  if (!stream) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  std::clearerr(stream);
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

void OpenLog(RunContext& run) {
  if (run.config.logFile.empty()) return;
  if (!run.log.Open(run.config.logFile))
    ReportError(run, "Can't open logfile " + run.config.logFile + " (" + run.log.openFailure() +
                         "); messages go to the console only");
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
  PrintTo(run.console, "Wrong words for " + command + "; usage: " + *usage + "\n");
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
[[nodiscard]] bool RewriteConfig(RunContext& run) {
  if (!run.configChanged) return true;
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
  switch (commandLine.request) {
    case CommandLineRequest::kHelp:
      PrintHelp(console);
      return 0;
    case CommandLineRequest::kVersion:
      PrintTo(console, std::string("Quarvelt ") + kVersionText + "\n");
      return 0;
    case CommandLineRequest::kRun:
      break;
  }
  // An import makes a configuration: it needs none, and no node's lock.
  if (IsImportRequest(argc, argv, commandLine.firstWord))
    return ImportFidoconfigCommand(env, argc, argv, commandLine.firstWord, console, errors);
  run.configPath = commandLine.configPath;
  if (IsCheckRequest(argc, argv, commandLine.firstWord))
    return CheckNode(env, run.configPath, console);

  // One run at a time per node: a run that waited reads the configuration
  // only now, so it sees what the other run wrote.
  const std::string lockPath = LockPathFor(env, run.configPath);
  std::unique_ptr<RunLock> lock;
  if (!TakeRunLock(env, lockPath, lock)) {
    ReportError(run, RunLockFailure(env, lockPath) + "; giving up");
    return 0;
  }

  const ConfigReadResult read = ReadConfig(env, run.configPath, run.config);
  if (read.status != ConfigReadStatus::kRead) {
    PrintTo(run.errors, ConfigErrorReport(run.configPath, read));
    return kConfigErrorExit;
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

  const bool configSaved = RewriteConfig(run);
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
