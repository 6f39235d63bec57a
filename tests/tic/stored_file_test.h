// A stored file of an area, ready to be forwarded to one link: the fixture
// of the tests of each way of sending a file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tic/outbound_node.h"

namespace qv::test {

class StoredFileTest : public ::testing::Test {
 protected:
  StoredFileTest() : user(node.AddUser({2, 240, 100, 0})) {
    area.tag = "ABC";
    area.aka = {2, 240, 1, 0};
    area.path = node.dir / "area/";
    node.dir.Write("area/file.zip", "the file's contents");
    tic.area = "ABC";
    tic.file = "file.zip";
    tic.desc = "A file";
    tic.crc = 0x12345678;
    tic.origin = {2, 240, 5, 0};
    tic.from = {2, 240, 5, 0};
    tic.pathLines = {"2:240/5 946681200 Fri Dec 31 23:00:00 1999 UTC"};
    tic.seenBy = {{2, 240, 5, 0}, {2, 240, 100, 0}};
    // Its records name a file of a configured area.
    node.run.config.AddArea(Area(area));
  }

  OutboundNode node;
  User& user;
  Area area;
  TicInfo tic;
  const std::string stored = node.dir / "area/file.zip";
};

}  // namespace qv::test
