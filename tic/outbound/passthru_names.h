// The files that something still has to send: every flow-file line,
// file-attach subject word and open sending record naming a file, by the
// path it names. The pass-through clean-up keeps the files of PassThru that
// are among them, KILL the files of an area.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// The paths as they are named, in the order found; a path may occur
// several times.
using AttachedPaths = std::vector<std::string>;
// The names of files of one directory among them (without the directory).
using AttachedNames = std::vector<std::string>;

// Whether some source of names could not be read whole: the list is then
// too short to tell a forgotten file from one still waiting to be sent.
enum class [[nodiscard]] NamesRead { kComplete, kIncomplete };

// Whether dirPart names the directory dir: the same length, letters equal in
// any case, and '/' and '\\' the same character.
bool SameDirectory(std::string_view dirPart, std::string_view dir);

// The names of the files directly in dir that paths name, and for one in a
// directory of waiting files there, "qv-N/name".
AttachedNames NamesIn(const AttachedPaths& paths, const std::string& dir);

// Whether name is among names, letter case aside.
bool IsAttached(const AttachedNames& names, std::string_view name);

// Appends what the open sending records with a link still to get their file
// name, then (with a mailer outbound) what every flow file of the outbound
// names, read under its node's busy flag so that the mailer does not rewrite
// it meanwhile, and what every file-attach message from the main address
// names: links that take their files by netmail get them so with a mailer
// outbound too. A line the mailer marked sent names nothing. kIncomplete,
// logged, when any of them could not be read whole.
NamesRead CollectAttachedPaths(RunContext& run, OutboundSession& out, AttachedPaths& paths);

}  // namespace qv
