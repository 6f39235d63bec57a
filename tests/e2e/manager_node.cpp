#include "e2e/manager_node.h"

#include "e2e/tick_node.h"

namespace qv::test {

namespace {

const char* const kConfig =
    "Address 2:250/1\r\n"
    "Inbound @in/\r\n"
    "HoldDir @hold/\r\n"
    "NetMail @netmail/\r\n"
    "LogFile @quarvelt.log\r\n"
    "Nodelist @nodelist/nodelist.*\r\n"
    "\r\n"
    "User Alice pw 2:250/100 Fido Other\r\n"
    "User Bob   pw 2:250/101 -FP Fido\r\n"
    "User Carol pw 2:250/102.5 Fido\r\n"
    "User Dave  pw 2:250/103 -I Fido\r\n"
    "User Erin  pw 2:250/104 Fido\r\n"
    "User Frank pw 2:250/105 Fido\r\n"
    "\r\n"
    "Group Fido\r\n"
    "Area ALPHA @files/ Alpha_files 2:250/101 2:250/102.5 2:250/103\r\n"
    "Area BETA  @files/ Beta_files  2:250/100 2:250/101 2:250/104\r\n"
    "Area GAMMA @files/ Gamma_files -F> 2:250/101 2:250/105\r\n"
    "Group Other\r\n"
    "Area Fido  @files/ An_area_named_like_a_group -D30 2:250/100\r\n"
    "Area ABCDEFGHIJKLMNOPQRSTUVWXY @files/ Twenty-five_characters 2:250/100\r\n"
    "Area LONE  @files/ Only_one_link -D30 2:250/101\r\n";

std::string WithRoot(std::string text, const std::string& root) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, root);
  return text;
}

}  // namespace

ManagerNode::ManagerNode() : original_(WithRoot(kConfig, dir_.path())) {
  for (const char* d : {"in", "hold", "netmail", "files", "nodelist"}) dir_.MakeDir(d);
}

std::string ManagerNode::Rewritten() {
  if (rewritten_.empty()) {
    dir_.Write("quarvelt.cfg", original_);
    RunProgram({BinaryPath("quarvelt"), "-C" + dir_ / "quarvelt.cfg", "SORT"}, dir_.path(),
               {"TZ=UTC"});
    rewritten_ = dir_.Read("quarvelt.cfg");
  }
  return rewritten_;
}

ManagerRun ManagerNode::Run(const std::string& commands) {
  dir_.Write("quarvelt.cfg", original_);
  dir_.Write("cmds.txt", commands);
  if (dir_.Exists("quarvelt.log")) WriteFile(dir_ / "quarvelt.log", "");
  const ProcessResult result = RunProgram(
      {BinaryPath("quarvelt"), "-C" + dir_ / "quarvelt.cfg", "@" + dir_ / "cmds.txt"},
      dir_.path(), {"TZ=UTC"});
  ManagerRun run;
  run.out = result.out;
  run.err = result.err;
  run.exitCode = result.exitCode;
  const std::string log = dir_.Exists("quarvelt.log") ? dir_.Read("quarvelt.log") : "";
  for (const std::string& line : SplitCrLf(log))
    if (line.size() > 15) run.log.push_back(Rooted(line.substr(15)));
  run.config = dir_.Read("quarvelt.cfg");
  return run;
}

std::string ManagerNode::Rooted(std::string text) const {
  for (size_t at; (at = text.find(dir_.path())) != std::string::npos;)
    text.replace(at, dir_.path().size(), "@");
  return text;
}

}  // namespace qv::test
