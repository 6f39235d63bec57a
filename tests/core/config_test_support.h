// A small node configuration for the reader and writer tests: every required
// setting, one user and one area, and helpers to read a text as a file.
#pragma once

#include <string>

#include "core/config.h"
#include "core/config_reader.h"
#include "support/temp_dir.h"

namespace qv::test {

inline const std::string kRequiredSettings =
    "Address 2:240/100\n"
    "Inbound /node/in\n"
    "HoldDir /node/hold\n"
    "Netmail /node/netmail\n";

inline const std::string kOneUserAndArea =
    "User Bob pw 2:240/200\n"
    "Group Fido\n"
    "Area FILES /node/files Files 2:240/200\n";

// Writes text as a configuration file in dir and reads it into config.
inline ConfigReadResult ReadConfigText(const TempDir& dir, const std::string& text, Config& config,
                                       const std::string& name = "quarvelt.cfg") {
  dir.Write(name, text);
  return ReadConfig(DefaultEnv(), dir / name, config);
}

}  // namespace qv::test
