// Real peers for tests: finding the installed programs, and for binkd the
// configuration of one side, an answering
// server on 127.0.0.1 under a timeout of its own (killed by its PID when the
// object goes), and one poll from the calling side.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace qv::test {

// The full name of an installed program, looked for on PATH and in the
// system directories where mailers and tossers are installed.
std::optional<std::string> FindProgram(const std::string& name);
std::optional<std::string> FindBinkd();

// Whether a peer's output, log or stored message holds part.
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A loopback TCP port nobody listens on just now, so that two runs of the
// suite on one machine do not answer each other's calls.
int FreeLoopbackPort();

// The lines binkd insists on, a log in logFile, short timeouts, then body.
std::string BinkdConfig(const std::string& name, const std::string& logFile,
                        const std::string& body);

class BinkdAnswerer {
 public:
  BinkdAnswerer(const std::string& binkd, const std::string& config, const std::string& logFile,
                int port);
  ~BinkdAnswerer();
  BinkdAnswerer(const BinkdAnswerer&) = delete;
  BinkdAnswerer& operator=(const BinkdAnswerer&) = delete;

  // Waits (bounded) until the server listens.
  bool Listening() const;

 private:
  std::string logFile_;
  int port_;
  pid_t pid_ = -1;
};

// One call of the configured node address; the session's outcome is read
// from logFile. True when binkd logged the session as done and OK.
bool BinkdPoll(const std::string& binkd, const std::string& config, const std::string& address,
               const std::string& logFile, std::string* output = nullptr);

}  // namespace qv::test
