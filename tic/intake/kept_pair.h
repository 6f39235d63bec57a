// Where a rejected file is kept for the sysop with its ".BAD" control file:
// the two together in a directory of their own under the inbound's "bad/"
// directory (bad/NODELIST/NODELIST.BAD and bad/NODELIST/NODELIST.ZIP). In the
// inbound itself a later control file of any link could name the data file
// and have it stored and sent on as its own.
#pragma once

#include <optional>
#include <string>

#include "core/own_names.h"
#include "core/run_context.h"
#include "tic/control/tic_info.h"

namespace qv {

// A directory made afresh for one kept pair, Inbound/bad/stem/ (stem.1/,
// stem.2/... when that is taken), ending with '/'. Only a directory of this
// program's own is ever gone into: where bad is taken by something else (a
// file that arrived under the name, a link, a directory of another user's),
// bad.1/, bad.2/... None when none could be made; that is logged.
std::optional<std::string> MakeKeptDirectory(RunContext& run, const std::string& stem);

// Keeps the control file ticPath (in the inbound) as ".BAD" together with
// its data file dataPath in a directory of their own; without a data file
// (dataPath empty) the control file becomes ".BAD" where it is. Where no such
// directory can be had, or the pair cannot be moved into it, both are kept
// where they are, the data file under its name with ".BAD" added: no control
// file can name a kept file and have it taken in as its own. Either way the
// control file is made the owner's alone (or the mailer group's): it holds a
// password. False when the data file still has its own name in the inbound
// (nothing could be renamed); that is logged.
bool KeepBadPair(RunContext& run, const std::string& ticPath, const std::string& dataPath);

// Makes a kept file that holds passwords the owner's alone (or the mailer
// group's); a failure is logged.
void CloseToOthers(RunContext& run, const std::string& path);

// Writes the ".BAD" control file of tic beside dataPath, a file in a
// directory from MakeKeptDirectory: named after the data file
// (KEPT.ZIP: KEPT.BAD). A failure is logged; false then.
bool WriteKeptTic(RunContext& run, const TicInfo& tic, const std::string& dataPath);

// Removes a directory from MakeKeptDirectory with whatever is in it.
void RemoveKeptDirectory(Env& env, const std::string& dir);

// The name part of a file name before its last '.'.
std::string StemOf(const std::string& name);

}  // namespace qv
