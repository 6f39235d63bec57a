// The files of sending records in the hold directory: the records of a
// batch in one file, numbered, and what a file cut short by a stopped run
// or a full disk still says.
#include "tic/control/send_record.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/write_batch.h"
#include "tic/outbound_node.h"

namespace qv::test {
namespace {

struct RecordNode : OutboundNode {
  RecordNode() {
    dir.MakeDir("pass");
    dir.MakeDir("in");
    run.config.passThru = dir / "pass/";
    run.config.inbound = dir / "in/";
  }

  SendRecord Record(const std::string& name) const {
    SendRecord record;
    record.stored = dir / ("pass/" + name);
    record.length = 5;
    record.arrivedAs = dir / ("in/" + name + ".TIC");
    record.arrivedData = dir / ("in/" + name);
    record.sendTo = {{2, 240, 2, 0}, {2, 240, 3, 0}};
    record.tic.area = "PASS";
    record.tic.file = name;
    return record;
  }

  // Lines of a record as written, for the texts a test lays out itself.
  std::string Body(const std::string& name) const {
    return "Stored " + dir / ("pass/" + name) + "\r\nStoredLength 5\r\nSendTo 2:240/2\r\n" +
           "Area PASS\r\nFile " + name + "\r\n";
  }

  void Plant(const std::string& text) {
    dir.WriteSecret("hold/TK000001.QVS", text);
  }
};

// A record's file as read: the number of each record that counts, and its
// steps done.
std::vector<std::pair<uint32_t, std::set<std::string>>> Read(RunContext& run) {
  std::vector<std::pair<uint32_t, std::set<std::string>>> read;
  for (const SendRecord& record : ReadSendRecords(run)) read.push_back({record.number, record.done});
  return read;
}

TEST(SendRecords, TheRecordsOfABatchShareOneFileAndGoWhenAllAreDone) {
  RecordNode node;
  SendRecord first = node.Record("ONE.ZIP"), second = node.Record("TWO.ZIP");
  ASSERT_EQ(WriteSendRecord(node.run, first), RecordWrite::kWritten);
  ASSERT_EQ(WriteSendRecord(node.run, second), RecordWrite::kWritten);
  EXPECT_EQ(first.path, second.path);
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(second.number, 2u);
  struct stat st;
  ASSERT_EQ(::stat(first.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds what control files hold
  MarkStepDone(node.run, first, "2:240/2");
  MarkStepDone(node.run, second, "2:240/3");
  // A record with a step left open keeps the file.
  node.run.batch.records.stays = true;
  ASSERT_EQ(node.Commit(), BatchCommit::kCommitted);
  const std::string text = node.dir.Read("hold/" + BaseNameOf(first.path));
  EXPECT_TRUE(text.starts_with("Record 1\r\nStored " + first.stored + "\r\n")) << text;
  EXPECT_TRUE(text.ends_with("End 2\r\nDone 1 2:240/2\r\nDone 2 2:240/3\r\n")) << text;
  EXPECT_EQ(Read(node.run),
            (std::vector<std::pair<uint32_t, std::set<std::string>>>{{1, {"2:240/2"}},
                                                                      {2, {"2:240/3"}}}));
  // A batch without an open record lets its file go once what arrived is gone.
  SendRecord third = node.Record("THREE.ZIP");
  ASSERT_EQ(WriteSendRecord(node.run, third), RecordWrite::kWritten);
  EXPECT_NE(third.path, first.path);
  EXPECT_EQ(third.number, 1u);
  ASSERT_EQ(node.Commit(), BatchCommit::kCommitted);
  EXPECT_FALSE(node.dir.Exists("hold/" + BaseNameOf(third.path)));
}

// What a run stopped while writing leaves is never read as more than was
// written whole.
TEST(SendRecords, WhatWasCutShortCountsForNothing) {
  RecordNode node;
  const std::string one = "Record 1\r\n" + node.Body("ONE.ZIP") + "End 1\r\n";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::pair<uint32_t, std::set<std::string>>> read;
  } cases[] = {
      {"a record without its end", one + "Record 2\r\n" + node.Body("TWO.ZIP"), {{1, {}}}},
      {"an end cut short", one + "Record 2\r\n" + node.Body("TWO.ZIP") + "End 2", {{1, {}}}},
      {"an end of another record", one + "Record 2\r\n" + node.Body("TWO.ZIP") + "End 1\r\n",
       {{1, {}}}},
      {"a record cut short, then a whole one",
       one + "Record 2\r\nStored " + node.dir / "pass/TW" + "\r\nRecord 3\r\n" + node.Body("C.ZIP") +
           "End 3\r\n",
       {{1, {}}, {3, {}}}},
      {"a step done cut short", one + "Done 1 2:240/2\r\nDone 1 2:240/3", {{1, {"2:240/2"}}}},
      {"a record dropped", one + "Record 2\r\n" + node.Body("TWO.ZIP") + "End 2\r\nDropped 1\r\n",
       {{2, {}}}},
      {"a record dropped cut short", one + "Dropped 1", {{1, {}}}},
      {"nothing written", "", {}},
      {"a record alone, as earlier versions wrote it",
       node.Body("OLD.ZIP") + "Done 2:240/2\r\nDone 2:240/3", {{0, {"2:240/2"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    node.Plant(c.text);
    EXPECT_EQ(Read(node.run), c.read);
  }
}

// A full disk cuts a record short: it is not written, and the next record
// of the batch still reads whole.
TEST(SendRecords, ARecordCutShortByAFullDiskLeavesTheNextWhole) {
  RecordNode node;
  SendRecord first = node.Record("ONE.ZIP"), second = node.Record("TWO.ZIP");
  node.env.SetDiskSpace(40);
  EXPECT_EQ(WriteSendRecord(node.run, first), RecordWrite::kFailed);
  EXPECT_TRUE(first.path.empty());
  node.env.SetDiskSpace(std::nullopt);
  ASSERT_EQ(WriteSendRecord(node.run, second), RecordWrite::kWritten);
  EXPECT_EQ(second.number, 2u);
  const std::vector<SendRecord> read = ReadSendRecords(node.run);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].stored, second.stored);
}

// The lines added to a file cut short go after its last whole line.
TEST(SendRecords, LinesAddedCutOffALineCutShort) {
  RecordNode node;
  const std::string one = "Record 1\r\n" + node.Body("ONE.ZIP") + "End 1\r\n";
  node.Plant(one + "Done 1 2:240/");
  ASSERT_TRUE(AppendLines(node.env, node.dir / "hold/TK000001.QVS", "Done 1 2:240/3\r\n"));
  EXPECT_EQ(node.dir.Read("hold/TK000001.QVS"), one + "Done 1 2:240/3\r\n");
  EXPECT_FALSE(AppendLines(node.env, node.dir / "hold/GONE.QVS", "Done 1 2:240/3\r\n"));
  EXPECT_FALSE(node.dir.Exists("hold/GONE.QVS"));
}

}  // namespace
}  // namespace qv::test
