// The names of the pass-through files that something still has to send:
// every flow-file line, file-attach subject word and open sending record
// naming a file that lies in the PassThru directory contributes the file's
// name (without its directory).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// In the order found; a name may occur several times.
using AttachedNames = std::vector<std::string>;

// Whether some source of names could not be read whole: the list is then
// too short to tell a forgotten file from one still waiting to be sent.
enum class [[nodiscard]] NamesRead { kComplete, kIncomplete };

// Whether dirPart names the directory dir: the same length, letters equal in
// any case, and '/' and '\\' the same character.
bool SameDirectory(std::string_view dirPart, std::string_view dir);

// When text (a path as a flow file or a subject holds it) names a file
// directly in passThru, appends that file's name to names; for one in a
// directory of waiting files there, "qv-N/name".
void NoteAttachedName(std::string_view text, const std::string& passThru, AttachedNames& names);

// Whether name is among names, letter case aside.
bool IsAttached(const AttachedNames& names, std::string_view name);

// Appends what the open sending records with a link still to get their file
// name, then (with a mailer outbound) what every flow file of the outbound
// names, read under its node's busy flag so that the mailer does not rewrite
// it meanwhile, and what every file-attach message from the main address
// names: links that take their files by netmail get them so with a mailer
// outbound too. A line the mailer marked sent names nothing. kIncomplete,
// logged, when any of them could not be read whole.
NamesRead CollectAttachedNames(RunContext& run, OutboundSession& out, AttachedNames& names);

}  // namespace qv
