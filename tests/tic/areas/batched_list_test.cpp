/*
 * Runs BatchedList through a table of cases: a list text goes in, additions are made one after
 * another, and the resulting text is compared with the expected one. Each addition removes the
 * older entries of its file and of the file it replaces, then goes to the end. Names of replaced
 * files gather in one vector over the whole case.
 */
#include "tic/areas/batched_list.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Addition {
  std::string file;
  std::optional<std::string> replaces;
};

struct ListCase {
  const char* name;
  std::string before;
  std::vector<Addition> added;
  std::string after;
  // Only names the list really held, spelled as the addition gave them, not as the list did.
  std::vector<std::string> replacedListed;
};

// The word "new" tells added entries from those in the list before.
std::string Entry(const std::string& name) { return name + " new\r\n"; }

// In the last case C removes A and reports it, and the second B removes the first, leaving C, then
// B. LF line ends come out as CR LF.
const ListCase kCases[] = {
    {"the entry of a file arriving again moves to the end, whatever its letter case",
     "A.ZIP one\r\nB.ZIP two\r\n", {{"a.zip", std::nullopt}}, "B.ZIP two\r\na.zip new\r\n", {}},
    {"a replaced file's entries go, and its name is told once listed",
     "OLD.ZIP old\r\nOLD.ZIP again\r\nX.ZIP x\r\n", {{"NEW.ZIP", "old.zip"}},
     "X.ZIP x\r\nNEW.ZIP new\r\n", {"old.zip"}},
    {"a file replacing itself is not told as replaced", "SAME.ZIP old\r\n",
     {{"SAME.ZIP", "same.zip"}}, "SAME.ZIP new\r\n", {}},
    {"a replaced file never listed is not told", "X.ZIP x\r\n", {{"NEW.ZIP", "GONE.ZIP"}},
     "X.ZIP x\r\nNEW.ZIP new\r\n", {}},
    {"lines of other programs stay: headers, continuations, bare names, LF ends",
     "-- header --\n  continued text\r\nBARE.ZIP\r\nA.ZIPX not A\r\n", {{"A.ZIP", std::nullopt}},
     "-- header --\r\n  continued text\r\nBARE.ZIP\r\nA.ZIPX not A\r\nA.ZIP new\r\n", {}},
    {"an entry goes with its continuation lines, and only with them",
     "  preamble\r\nA.ZIP one\r\n  more of A\r\n| and more\r\n\r\n  loose\r\n"
     "OLD.ZIP old\r\n| of OLD\r\nX.ZIP x\r\n  of X\r\n",
     {{"A.ZIP", std::nullopt}, {"NEW.ZIP", "OLD.ZIP"}},
     "  preamble\r\n\r\n  loose\r\nX.ZIP x\r\n  of X\r\nA.ZIP new\r\nNEW.ZIP new\r\n",
     {"OLD.ZIP"}},
    {"a name with a blank in it", "MY FILE.ZIP old\r\nMY other\r\n", {{"MY FILE.ZIP", std::nullopt}},
     "MY other\r\nMY FILE.ZIP new\r\n", {}},
    {"additions of one batch see each other", "",
     {{"A.ZIP", std::nullopt}, {"B.ZIP", std::nullopt}, {"C.ZIP", "a.zip"}, {"B.ZIP", std::nullopt}},
     "C.ZIP new\r\nB.ZIP new\r\n", {"a.zip"}},
};

TEST(BatchedListTest, AdditionsGiveTheListOfOneRewriteEach) {
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    BatchedList list(c.before);
    std::vector<std::string> replaced;
    for (const Addition& a : c.added) list.Add(a.file, a.replaces, Entry(a.file), replaced);
    EXPECT_EQ(list.Text(), c.after);
    EXPECT_EQ(replaced, c.replacedListed);
  }
}

}  // namespace
}  // namespace qv
