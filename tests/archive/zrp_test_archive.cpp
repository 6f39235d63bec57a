#include "archive/zrp_test_archive.h"

#include "support/temp_dir.h"

namespace qv::test {

std::string ZrpArchiveBytes(const std::vector<ZrpTestEntry>& entries, uint16_t version) {
  TempDir scratch;
  const std::string path = scratch / "archive";
  BufFile out = BufFile::Open(DefaultEnv(), path, OpenMode::kWriteTruncate);
  const unsigned char word[2] = {static_cast<unsigned char>(version),
                                 static_cast<unsigned char>(version >> 8)};
  out.Write(word, 2);
  for (const ZrpTestEntry& e : entries) {
    ZrpPutHeaderItems(out, e.tic);
    ZrpPutEndOfHeader(out, static_cast<uint32_t>(e.data.size()));
    out.Write(e.data);
  }
  out.Close();
  return ReadFile(path);
}

TicInfo ZrpTestRecord(const std::string& file, int64_t date) {
  TicInfo tic;
  tic.area = "NODEDIFF";
  tic.origin = {2, 240, 100, 0};
  tic.from = {2, 240, 1, 0};
  tic.file = file;
  tic.desc = "Weekly nodelist difference";
  tic.pw = "SECRET";
  tic.crc = 0x1A2B3C4D;
  tic.size = 4096;
  tic.date = date;
  tic.created = "by QUARVELT Ver. 1.14 for Linux";
  tic.pathLines = {"2:240/100 734000400 Mon Apr  5  9:00:00 1993 GMT"};
  tic.seenBy = {{2, 240, 100, 0}, {2, 240, 1, 7}};
  return tic;
}

}  // namespace qv::test
