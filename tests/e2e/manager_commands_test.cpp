// The link management commands run from a command file by the real program:
// the log lines they write and the configuration file the run leaves.
#include <gtest/gtest.h>

#include "e2e/manager_node.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

// A change of the configuration: text of the rewritten file (the node's
// directory written as '@') and what it becomes.
using Change = std::pair<std::string, std::string>;

struct Scenario {
  const char* name;
  std::string commands;
  Lines log;
  // None: the file must stay byte for byte as it was written.
  std::vector<Change> changes;
};

std::string Applied(std::string text, const std::vector<Change>& changes) {
  for (const auto& [from, to] : changes) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return "no '" + from + "' in\n" + text;
    text.replace(at, from.size(), to);
  }
  return text;
}

class ManagerScenarios : public testing::TestWithParam<Scenario> {
 protected:
  static ManagerNode& Node() {
    static ManagerNode node;
    return node;
  }
};

TEST_P(ManagerScenarios, LogAndConfiguration) {
  const Scenario& s = GetParam();
  ManagerNode& node = Node();
  const ManagerRun run = node.Run(s.commands);
  EXPECT_EQ(run.log, s.log);
  if (s.changes.empty())
    EXPECT_EQ(run.config, node.original());
  else
    EXPECT_EQ(node.Rooted(run.config), Applied(node.Rooted(node.Rewritten()), s.changes));
}

const std::string kAlpha = "Alpha_files 2:250/101 2:250/102.5 2:250/103 ";
const std::string kBeta = "Beta_files 2:250/100 2:250/101 2:250/104 ";
const std::string kGamma = "Gamma_files -F> 2:250/101 2:250/105 ";
const std::string kLone = "Only_one_link -D30 2:250/101 ";
const std::string kFidoArea = "An_area_named_like_a_group -D30 2:250/100 ";
const std::string kTag25 = "Twenty-five_characters 2:250/100 ";

std::string Syntax(int line) {
  return "Syntax error in line " + std::to_string(line) + " of cmd-file @cmds.txt";
}

std::string TwentyWords(const std::string& last) {
  std::string line = "ADD 2:250/105";
  for (int i = 0; i < 17; ++i) line += " NOAREA";
  return line + " " + last + "\n";
}

const Scenario kScenarios[] = {
    {"GroupWordAddsWhereTheLinkIsMissing",
     "ADD 2:250/100 Fido\n",
     {"Adding user 2:250/100 to area ALPHA", "User 2:250/100 already active in area BETA",
      "Adding user 2:250/100 to area GAMMA"},
     // The area's default flags (no sending) come before the start value.
     {{kAlpha, kAlpha + "2:250/100 "}, {kGamma, kGamma + ">2:250/100 "}}},
    {"LettersAlsoReplaceTheFlagsOfALinkThereIs",
     "ADD P2:250/100 FIDO\n",
     {"Adding user 2:250/100 to area ALPHA", "User 2:250/100 already active in area BETA",
      "Adding user 2:250/100 to area GAMMA"},
     {{kAlpha, kAlpha + "P2:250/100 "},
      {kBeta, "Beta_files P2:250/100 2:250/101 2:250/104 "},
      {kGamma, kGamma + "P2:250/100 "}}},
    {"EachKindOfLetters",
     "ADD >2:250/104 ALPHA\nADD D2:250/105 ALPHA\nADD S<2:250/100 alpha\n",
     {"Adding user 2:250/104 to area ALPHA", "Adding user 2:250/105 to area ALPHA",
      "Adding user 2:250/100 to area ALPHA"},
     {{kAlpha, kAlpha + ">2:250/104 D2:250/105 <S2:250/100 "}}},
    {"UserDefaultWhenTheAreaHasNone",
     "ADD 2:250/101 Other\n",
     {"Adding user 2:250/101 to area Fido",
      "Adding user 2:250/101 to area ABCDEFGHIJKLMNOPQRSTUVWXY",
      "User 2:250/101 already active in area LONE"},
     {{kFidoArea, kFidoArea + "P2:250/101 "}, {kTag25, kTag25 + "P2:250/101 "}}},
    {"AreaDefaultBeforeUserDefault",
     "REMOVE 2:250/101 GAMMA\nADD 2:250/101 GAMMA\n",
     {"Removing user 2:250/101 from area GAMMA", "Adding user 2:250/101 to area GAMMA"},
     {{kGamma, "Gamma_files -F> 2:250/105 >2:250/101 "}}},
    {"AddressesThatDoNotParse",
     "ADD d2:250/100 ALPHA\nADD PD ALPHA\nREMOVE 2:250 ALPHA\nADD 2:250/100.1.2 ALPHA\n"
     "ADD 99999:1/1 ALPHA\nADD\nREMOVE\nREMOVE P2:250/100 ALPHA\n",
     {Syntax(1), Syntax(2), Syntax(3), Syntax(4), Syntax(5), Syntax(6), Syntax(7), Syntax(8)},
     {}},
    {"UnknownUsersAndAreas",
     "ADD 2:250/999 ALPHA\nREMOVE 2:250/999.1 ALPHA\nADD 2:250/100 NOAREA ALL\n"
     "REMOVE 2:250/100 NOAREA\n",
     {"Can't add unknown user 2:250/999", "Can't remove unknown user 2:250/999.1",
      "Can't add user 2:250/100 to unknown area NOAREA",
      "Can't add user 2:250/100 to unknown area ALL",
      "Can't remove user 2:250/100 from unknown area NOAREA"},
     {}},
    {"LinkThereIsWithoutLettersStaysAsItIs",
     "ADD 2:250/100 BETA beta\nADD 2:250/100\n",
     {"User 2:250/100 already active in area BETA", "User 2:250/100 already active in area BETA"},
     {}},
    {"SameAreaTwice",
     "ADD 2:250/105 ALPHA alpha\n",
     {"Adding user 2:250/105 to area ALPHA", "User 2:250/105 already active in area ALPHA"},
     {{kAlpha, kAlpha + "2:250/105 "}}},
    {"RemoveFromAGroup",
     "REMOVE 2:250/100 ALPHA\nREMOVE 2:250/101 Fido\n",
     {"User 2:250/100 not active in area ALPHA", "Removing user 2:250/101 from area ALPHA",
      "Removing user 2:250/101 from area BETA", "Removing user 2:250/101 from area GAMMA"},
     {{kAlpha, "Alpha_files 2:250/102.5 2:250/103 "},
      {kBeta, "Beta_files 2:250/100 2:250/104 "},
      {kGamma, "Gamma_files -F> 2:250/105 "}}},
    {"GroupNameHidesTheAreaOfThatName",
     "REMOVE 2:250/100 fido\n",
     {"User 2:250/100 not active in area ALPHA", "Removing user 2:250/100 from area BETA",
      "User 2:250/100 not active in area GAMMA"},
     {{kBeta, "Beta_files 2:250/101 2:250/104 "}}},
    {"RemovingTheOnlyLinkThenAdding",
     "REMOVE 2:250/101 LONE\nADD 2:250/100 LONE\n",
     {"Removing user 2:250/101 from area LONE", "Adding user 2:250/100 to area LONE"},
     {{kLone, "Only_one_link -D30 2:250/100 "}}},
    {"CrcForAllIgnoresFurtherWords",
     "ADDCRC ALL NOAREA\n",
     {},
     {{kAlpha, "Alpha_files -C 2:250/101 2:250/102.5 2:250/103 "},
      {kBeta, "Beta_files -C 2:250/100 2:250/101 2:250/104 "},
      {kGamma, "Gamma_files -C -F> 2:250/101 2:250/105 "},
      {kTag25, "Twenty-five_characters -C 2:250/100 "},
      {kFidoArea, "An_area_named_like_a_group -D30 -C 2:250/100 "},
      {kLone, "Only_one_link -D30 -C 2:250/101 "}}},
    {"CrcOffWhereItIsOffChangesNothing",
     "REMOVECRC ALL\nREMOVECRC NOAREA Other\n",
     {"Area NOAREA is unknown"},
     {}},
    {"CrcOnAGroup",
     "ADDCRC Other GAMMA\n",
     {},
     {{kGamma, "Gamma_files -C -F> 2:250/101 2:250/105 "},
      {kTag25, "Twenty-five_characters -C 2:250/100 "},
      {kFidoArea, "An_area_named_like_a_group -D30 -C 2:250/100 "},
      {kLone, "Only_one_link -D30 -C 2:250/101 "}}},
    {"DaysTheAreasHaveAlready",
     "SETDAYS 30 LONE lone NOAREA\nSETDAYS\nSETDAYS 30\n",
     {"Area NOAREA is unknown", Syntax(2), Syntax(3)},
     {}},
    {"DaysOfAWordWithoutDigitsAreNoLimit",
     "SETDAYS abc LONE\n",
     {},
     {{kLone, "Only_one_link 2:250/101 "}}},
    {"NegativeDaysRemoveTheAgeLimit",
     "SETDAYS -5 LONE ALPHA\n",
     {"Area LONE has no age limit any more (-5 days)"},
     {{kLone, "Only_one_link 2:250/101 "}}},
    {"DaysForAll",
     "SETDAYS 7 ALL NOAREA\n",
     {},
     {{kAlpha, "Alpha_files -D7 2:250/101 2:250/102.5 2:250/103 "},
      {kBeta, "Beta_files -D7 2:250/100 2:250/101 2:250/104 "},
      {kGamma, "Gamma_files -D7 -F> 2:250/101 2:250/105 "},
      {kTag25, "Twenty-five_characters -D7 2:250/100 "},
      {kFidoArea, "An_area_named_like_a_group -D7 2:250/100 "},
      {kLone, "Only_one_link -D7 2:250/101 "}}},
    {"DescribeWithAQuotedText",
     "DESCRIBE alpha \"three word text\"\n",
     {},
     {{kAlpha, "three_word_text 2:250/101 2:250/102.5 2:250/103 "}}},
    {"DescribeWithTheTextThereIs",
     "DESCRIBE ALPHA \"Alpha files\"\nDESCRIBE ALPHA Alpha_files\n",
     {},
     {}},
    {"DescribeWrongWords",
     "DESCRIBE NOAREA text\nDESCRIBE ALPHA\nDESCRIBE ALPHA two words\n",
     {"Can't describe unknown area NOAREA", Syntax(2), Syntax(3)},
     {}},
    {"TwentyWordsOnALine",
     TwentyWords("ALPHA") + TwentyWords("ALPHA BETA"),
     [] {
       Lines log(17, "Can't add user 2:250/105 to unknown area NOAREA");
       log.push_back("Adding user 2:250/105 to area ALPHA");
       log.push_back(Syntax(2));
       return log;
     }(),
     {{kAlpha, kAlpha + "2:250/105 "}}},
};

INSTANTIATE_TEST_SUITE_P(Commands, ManagerScenarios, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qv::test
