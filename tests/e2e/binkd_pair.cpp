#include "e2e/binkd_pair.h"

#include "e2e/peer_programs.h"

namespace qv::test {

void WriteBinkdPair(const TickNode& a, const TickNode& b, const std::string& port) {
  a.dir().MakeDir("binkd-in");
  b.dir().MakeDir("tmp");
  b.dir().MakeDir("out");
  a.dir().Write("binkd.cfg",
                BinkdConfig("A", a.Path("binkd.log"),
                            "domain fidonet " + a.Path("out/outbound") + " 2\n" +
                                "address 2:240/100@fidonet\ninbound " + a.Path("binkd-in") +
                                "\nnode 2:240/2@fidonet 127.0.0.1:" + port + " sessionpw\n"));
  b.dir().Write("binkd.cfg",
                BinkdConfig("B", b.Path("binkd.log"),
                            "domain fidonet " + b.Path("out") + " 2\n" +
                                "address 2:240/2@fidonet\nlisten 127.0.0.1\niport " + port +
                                "\ninbound " + b.Path("in") + "\ntemp-inbound " + b.Path("tmp") +
                                "\nnode 2:240/100@fidonet - sessionpw\n"));
}

std::string DownlinkConfig(const std::string& areas) {
  return "Address 2:240/2\r\n"
         "Inbound @in/\r\n"
         "HoldDir @hold/\r\n"
         "Netmail @netmail/\r\n"
         "DupeDir @dupes/\r\n"
         "DupeSize 50\r\n"
         "LogFile @quarvelt.log\r\n"
         "Group FILES\r\n"
         "User Hub_Sysop DOWN2 2:240/100 FILES\r\n" +
         areas;
}

}  // namespace qv::test
