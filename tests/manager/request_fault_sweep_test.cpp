// Every operation that changes a file, made to fail in turn during one
// REQUEST run over two requests (one answered in two parts) and a netmail
// for the sysop. After each run: the configuration holds the changes of the
// requests that are gone and of no other, a later request never overtakes
// one that stays; every stored message is whole; a request is gone only
// when the configuration holds its links and all its reply parts are
// stored; no reply tells of a link the file does not hold. A clean run after it
// answers whatever was left, so that in the end every request is answered
// and gone and the configuration is what one clean run makes.
#include <gtest/gtest.h>

#include <map>

#include "app/run_sequence.h"
#include "core/msg_base.h"
#include "e2e/tick_node.h"
#include "support/fake_env.h"

namespace qv::test {
namespace {

const char* const kConfig =
    "Address 2:240/100\r\n"
    "Inbound @in/\r\n"
    "HoldDir @hold/\r\n"
    "Netmail @netmail/\r\n"
    "LogFile @quarvelt.log\r\n"
    "Group FILES\r\n"
    "User Down_Two DOWN2 2:240/2 FILES\r\n"
    "User Down_Three DOWN3 2:240/3 FILES\r\n"
    "Area TESTAREA @areas/test/ Test_files 2:240/3\r\n"
    "Area OTHER @areas/other/ Other_files\r\n";

const std::string kTear = std::string("--- ") + kNetmailFromName + "\r";

std::string LongRequest() {
  std::string text = "+TESTAREA\r";
  for (int i = 0; i < 250; ++i) text += "NOSUCH" + std::to_string(i) + "\r";
  return text;
}

struct Netmail {
  std::map<std::string, std::string> requests;  // by sender, still there
  std::map<std::string, std::vector<std::string>> replies;  // texts by destination
  std::vector<std::string> problems;
};

class RequestNode {
 public:
  RequestNode() {
    for (const char* d : {"in", "hold", "netmail", "areas/test", "areas/other"}) node_.dir().MakeDir(d);
    node_.ConfigureText(kConfig);
    configBefore_ = Config();
    Put({2, 240, 2, 0}, "Quarvelt", "DOWN2", LongRequest());
    Put({2, 240, 3, 0}, "Quarvelt", "DOWN3 -Q", "-TESTAREA\rOTHER\r");
    Put({2, 240, 3, 0}, "Sysop", "Hello", "For the sysop\r");
    env_.Spare(node_.Path("quarvelt.log"));
  }

  void Put(const NodeAddress& from, const char* to, const char* subject, const std::string& text) {
    auto area = MsgArea::Open(DefaultEnv(), node_.Path("netmail"));
    MsgHeader header;
    header.fromName = "Somebody";
    header.toName = to;
    header.subject = subject;
    header.origin = from;
    header.destination = {2, 240, 100, 0};
    auto message = area->CreateMsg();
    message->Write(false, &header, text, static_cast<uint32_t>(text.size()));
    ASSERT_TRUE(message->Close());
    originals_[std::to_string(message->number()) + ".msg"] =
        node_.dir().Read("netmail/" + std::to_string(message->number()) + ".msg");
  }

  void Run() {
    const std::string option = "-C" + node_.Path("quarvelt.cfg");
    const char* argv[] = {"quarvelt", option.c_str(), "REQUEST"};
    RunQuarvelt(env_, 3, argv, nullptr);
  }

  Netmail Read(bool strayFilesAllowed) const {
    Netmail out;
    for (const std::string& name : node_.dir().List("netmail")) {
      const std::string data = node_.dir().Read("netmail/" + name);
      if (originals_.count(name)) {
        if (data != originals_.at(name)) out.problems.push_back(name + " changed");
        const auto message = DecodeMessage(data);
        if (message->header.toName == "Quarvelt")
          out.requests[FormatAddress(message->header.origin)] = name;
        continue;
      }
      const auto message = DecodeMessage(data);
      if (!name.ends_with(".msg") || !message) {
        if (!strayFilesAllowed) out.problems.push_back("stray file " + name);
        continue;
      }
      if (message->header.fromName != kNetmailFromName || !message->text.ends_with(kTear)) {
        out.problems.push_back(name + " is no whole reply");
        continue;
      }
      out.replies[FormatAddress(message->header.destination)].push_back(message->text);
    }
    return out;
  }

  // The configuration with the node's directory as "@", so that nodes in
  // different directories compare.
  std::string Config() const {
    std::string text = node_.dir().Read("quarvelt.cfg");
    const std::string& root = node_.dir().path();
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
      text.replace(at, root.size(), "@");
    return text;
  }
  const std::string& configBefore() const { return configBefore_; }
  FakeEnv& env() { return env_; }

 private:
  TickNode node_;
  FakeEnv env_;
  std::string configBefore_;
  std::map<std::string, std::string> originals_;
};

struct SweepKind {
  const char* name;
  unsigned kinds;
  bool andAfter;
  bool readsFail = false;
};

void PrintTo(const SweepKind& sweep, std::ostream* os) { *os << sweep.name; }

constexpr SweepKind kSweeps[] = {
    {"EachCallAlone", FakeEnv::kFaultAnyKind & ~FakeEnv::kFaultRemove, false},
    {"EachRemovalAlone", FakeEnv::kFaultRemove, false},
    {"EveryCallFromOneOn", FakeEnv::kFaultAnyKind, true},
    {"EachReadAlone", FakeEnv::kFaultRead | FakeEnv::kFaultOpenForRead, false, true},
};

constexpr int kMaxOperations = 200;

std::string AreaLineOf(const std::string& config, const std::string& tag) {
  const size_t at = config.find(" " + tag + " ");
  if (at == std::string::npos) return "";
  return config.substr(at, config.find('\n', at) - at);
}

// Whether the configuration holds what the sender's request asks for.
bool LinksSaved(const std::string& config, const std::string& sender) {
  const std::string test = AreaLineOf(config, "TESTAREA");
  if (sender == "2:240/2") return test.find("2:240/2") != std::string::npos;
  return test.find("2:240/3") == std::string::npos &&
         AreaLineOf(config, "OTHER").find("2:240/3") != std::string::npos;
}

class RequestFaultSweep : public testing::TestWithParam<SweepKind> {};

TEST_P(RequestFaultSweep, AnswersOnlyWhatIsSavedAndLosesNoRequest) {
  const SweepKind& sweep = GetParam();
  RequestNode clean;
  clean.Run();
  const Netmail baseline = clean.Read(false);
  ASSERT_TRUE(baseline.problems.empty()) << baseline.problems.front();
  ASSERT_TRUE(baseline.requests.empty());
  ASSERT_EQ(baseline.replies.at("2:240/2").size(), 2u);
  ASSERT_EQ(baseline.replies.at("2:240/3").size(), 1u);
  const std::string newConfig = clean.Config();
  ASSERT_NE(newConfig, clean.configBefore());

  int n = 1;
  for (; n <= kMaxOperations; ++n) {
    RequestNode node;
    node.env().FailOperation(n, sweep.kinds, sweep.andAfter);
    node.Run();
    if (!node.env().OperationFailed()) break;
    const std::string where = "#" + std::to_string(n) + " " + node.env().FailedOperation() + ": ";
    const bool removalsFail = sweep.kinds & FakeEnv::kFaultRemove;
    const Netmail got = node.Read(removalsFail);
    for (const std::string& problem : got.problems) ADD_FAILURE() << where << problem;
    const std::string config = node.Config();
    // Each request is applied, answered and deleted in one batch: the
    // configuration holds the changes of the requests that are gone, and of
    // no other. (A request whose removal failed, or whose batch could not
    // be flushed once in place, was answered and stays all the same: the
    // next run answers it again.)
    const bool answeredButKept =
        removalsFail || node.env().FailedOperation().starts_with("sync");
    for (const char* sender : {"2:240/2", "2:240/3"})
      if (got.requests.count(sender) && LinksSaved(config, sender) && !answeredButKept)
        ADD_FAILURE() << where << "the links of " << sender << " are saved, its request stays";
    // Requests are answered in the order they came (unless the first could
    // not even be read).
    if (got.requests.count("2:240/2") && !got.requests.count("2:240/3") && !sweep.readsFail &&
        !answeredButKept)
      ADD_FAILURE() << where << "a later request overtook one left for the next run";
    for (const char* sender : {"2:240/2", "2:240/3"}) {
      if (got.replies.count(sender) && !LinksSaved(config, sender))
        ADD_FAILURE() << where << "a reply tells " << sender << " of links not saved";
      if (got.requests.count(sender)) continue;
      if (!LinksSaved(config, sender)) ADD_FAILURE() << where << sender << " gone, links not saved";
      if (!got.replies.count(sender) ||
          got.replies.at(sender).size() < baseline.replies.at(sender).size())
        ADD_FAILURE() << where << sender << " gone without its whole reply";
    }

    // The next run completes the rest.
    node.env().ClearFailures();
    node.env().FailOperation(0);
    node.Run();
    const Netmail after = node.Read(removalsFail);
    for (const std::string& problem : after.problems) ADD_FAILURE() << where << "then " << problem;
    EXPECT_TRUE(after.requests.empty()) << where << "a request is left after a clean run";
    EXPECT_EQ(node.Config(), newConfig) << where;
    for (const char* sender : {"2:240/2", "2:240/3"})
      EXPECT_TRUE(after.replies.count(sender)) << where << sender << " never answered";
  }
  EXPECT_LE(n, kMaxOperations) << "the run makes more calls than the sweep covers";
  EXPECT_GT(n, 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, RequestFaultSweep, testing::ValuesIn(kSweeps),
                         [](const testing::TestParamInfo<SweepKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qv::test
