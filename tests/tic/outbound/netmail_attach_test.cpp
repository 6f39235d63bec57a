/*
 * Checks the messages NetmailAttach writes to have a file sent along: the header, the control
 * lines, the text and the cases it refuses. A successful call adds one numbered message, so the
 * tests make their calls first, read the files back in number order and match them with their
 * table by index. Headers are decoded through HeaderOf(), while bodies are compared byte by byte
 * behind the fixed-size header. A refused attach returns false, adds no message and leaves a log
 * line with the reason.
 */
#include <gtest/gtest.h>

#include "core/msg_base.h"
#include "core/text.h"
#include "tic/outbound/netmail_attach.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

class NetmailAttachTest : public ::testing::Test {
 protected:
  // Without a mailer base the node has no outbound, the usual reason for sending by netmail.
  NetmailAttachTest() { node.run.config.mailerBase.clear(); }

  // The stored messages, lowest number first, as the tosser finds them.
  std::vector<std::string> StoredFiles() const {
    std::vector<std::string> files;
    // Stops at the first gap in the numbers, so the count of files also shows that the numbers
    // were given out without holes.
    for (uint32_t n = 2; node.dir.Exists(Format("netmail/%u.msg", n)); ++n)
      files.push_back(node.dir.Read(Format("netmail/%u.msg", n)));
    return files;
  }

  // A message that can't be decoded fails the test and yields an empty header, so callers can go
  // on comparing fields.
  static MsgHeader HeaderOf(const std::string& stored) {
    const auto decoded = DecodeMessage(stored);
    EXPECT_TRUE(decoded);
    return decoded ? decoded->header : MsgHeader{};
  }

  const NodeAddress origin{2, 240, 1, 0};
  OutboundNode node;
};

// Crash adds 0x0002 and hold adds 0x0200 to the common 0x0191, so both together give 0x0393.
// Direct changes no bit here; it shows in the FLAGS line of the body instead.
TEST_F(NetmailAttachTest, HeaderOfAnAttach) {
  const struct {
    uint16_t options;
    uint32_t attributes;
  } cases[] = {
      {0, 0x0191},
      {kUserCrash, 0x0193},
      {kUserHold, 0x0391},
      {kUserCrash | kUserHold | kUserDirect, 0x0393},
  };
  for (const auto& c : cases) {
    User& user = node.AddUser({2, 240, 100, 0}, c.options);
    // Longer than the name field holds: 40 letters go in and 35 come back, cut without an error.
    user.name = std::string(40, 'n');
    ASSERT_TRUE(NetmailAttach(node.run, origin, user, "/area/file.zip", std::nullopt, false));
  }
  const auto files = StoredFiles();
  ASSERT_EQ(files.size(), 4u);
  for (size_t i = 0; i < files.size(); ++i) {
    const MsgHeader h = HeaderOf(files[i]);
    EXPECT_EQ(h.attributes, cases[i].attributes) << i;
    EXPECT_EQ(h.fromName, "TICK (Quarvelt 1.14)");
    EXPECT_EQ(h.toName, std::string(35, 'n'));
    EXPECT_EQ(h.subject, "/area/file.zip");
    EXPECT_EQ(h.origin, origin);
    EXPECT_EQ(h.destination, (NodeAddress{2, 240, 100, 0}));
    EXPECT_EQ(h.dateWritten, PackDate(node.env.Now()));
  }
}

// DIR comes from the direct option and KFS from killFileSent, and with neither there is no FLAGS
// line at all. Crash and hold are left out of it because the header attributes carry them.
TEST_F(NetmailAttachTest, BodyIsTheFlagsKludgeAndTheText) {
  const struct {
    uint16_t options;
    bool killFileSent;
    std::optional<std::string> text;
    std::string body;
  } cases[] = {
      {kUserDirect, true, std::nullopt, "\x01" "FLAGS DIR KFS\r"},
      {kUserDirect, false, "file.zip A file\r\n", "\x01" "FLAGS DIR\rfile.zip A file\r\n"},
      {kUserCrash, true, std::nullopt, "\x01" "FLAGS KFS\r"},
      {kUserHold, false, "file.zip A file\r\n", "file.zip A file\r\n"},
      {0, false, std::nullopt, ""},
  };
  User& user = node.AddUser({2, 240, 100, 0});
  for (const auto& c : cases) {
    user.options = c.options;
    ASSERT_TRUE(NetmailAttach(node.run, origin, user, "/area/file.zip", c.text, c.killFileSent));
  }
  const auto files = StoredFiles();
  ASSERT_EQ(files.size(), std::size(cases));
  // The INTL line comes first, with the destination before the origin, and a zero byte ends the
  // message even when the body is empty.
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(files[i].substr(kMsgHeaderSize),
              "\x01" "INTL 2:240/100 2:240/1\r" + cases[i].body + std::string(1, '\0'))
        << i;
}

TEST_F(NetmailAttachTest, MissingAreaIsLoggedForEveryAttachAndTriedAgain) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // The directory doesn't exist yet. The path is looked at anew on each call, so the third attach
  // succeeds as soon as the directory is there.
  node.run.config.netmail = node.dir / "later/";
  EXPECT_FALSE(NetmailAttach(node.run, origin, user, "/a.zip", std::nullopt, false));
  EXPECT_FALSE(NetmailAttach(node.run, origin, user, "/b.zip", std::nullopt, false));
  node.dir.MakeDir("later");
  EXPECT_TRUE(NetmailAttach(node.run, origin, user, "/c.zip", std::nullopt, false));
  EXPECT_EQ(node.LogLines(), (Lines{"Illegal netmail path given, can't proceed correctly",
                                    "Illegal netmail path given, can't proceed correctly"}));
  EXPECT_EQ(HeaderOf(node.dir.Read("later/2.msg")).subject, "/c.zip");
}

TEST_F(NetmailAttachTest, AreaWithNoNumberLeftIsLogged) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // 4294967295 is the largest 32-bit number. The next one would wrap round to 0, so the attach has
  // to fail instead.
  node.dir.Write("netmail/4294967295.msg", "");
  EXPECT_FALSE(NetmailAttach(node.run, origin, user, "/a.zip", std::nullopt, false));
  EXPECT_EQ(node.LogLines(), Lines{"Can't write netmail message for /a.zip"});
}

TEST_F(NetmailAttachTest, NameTooLongForTheSubjectIsRefusedNotCut) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // With the slash this makes 71 characters, which leaves one byte of the 72-byte subject field
  // for the closing zero. One more character is refused, since a cut name would point to another
  // file.
  const std::string fits = "/" + std::string(70, 'f');
  const std::string tooLong = "/" + std::string(71, 'f');
  EXPECT_TRUE(NetmailAttach(node.run, origin, user, fits, std::nullopt, false));
  EXPECT_FALSE(NetmailAttach(node.run, origin, user, tooLong, std::nullopt, false));
  const auto files = StoredFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(HeaderOf(files[0]).subject, fits);
  EXPECT_EQ(node.LogLines(),
            Lines{"Name too long for a netmail attach: " + tooLong});
}

// The tosser reads the subject as file names separated by blanks: a name
// with a blank in it would send other files than the one meant, one of them
// relative to wherever the tosser runs (a configuration with passwords).
TEST_F(NetmailAttachTest, NameWithABlankIsRefusedNotSplit) {
  const User& user = node.AddUser({2, 240, 100, 0});
  // A tab separates names just as a blank does. In the log it appears as "?", so the line stays
  // printable.
  for (const std::string name : {"/area/x QUARVELT.CFG", "/area/x\tQUARVELT.CFG"})
    EXPECT_FALSE(NetmailAttach(node.run, origin, user, name, std::nullopt, false)) << name;
  EXPECT_TRUE(StoredFiles().empty());
  EXPECT_EQ(node.LogLines(),
            (Lines{"Name with a blank can't be attached by netmail: /area/x QUARVELT.CFG",
                   "Name with a blank can't be attached by netmail: /area/x?QUARVELT.CFG"}));
}

}  // namespace
}  // namespace qv::test
