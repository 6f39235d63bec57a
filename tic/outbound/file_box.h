// Fileboxes: a directory per linked system from which the mailer sends
// every file it finds there in each session with that system, removing each
// one once it is sent. A user with a filebox gets there whatever would go
// into its flow file otherwise (the file, and its control file where the
// link takes one); nothing names the files, their being there is the attach.
//
// The boxes in the node's FileBoxes directory are named as the mailer looks
// for them there (binkd's "filebox" directory; fidoconfig's FileBoxesDir):
// "zone.net.node.point" of the address the user's mail goes to (its via
// address), the point 0 for a node, each number in decimal; a user whose
// flavour is hold has the box of that name with ".h" after it, whose files
// the mailer sends only when the system calls. The mailer looks for
// "zone.net.node.point.H" first and then serves that one alone, so a
// directory of that spelling that is there already is the hold box. Crash
// and direct mean nothing to a box: their files go into the normal one. A
// user may name a box directory of its own instead (the "obox" of a node in
// binkd's configuration).
//
// The mailer sends and removes whatever it finds in a box, so a file goes in
// only whole and under its own name (a second name of the stored file where
// the file system allows, else a copy given its name once complete), and
// never over a file the box holds already: a file of the same name for
// another area, or an earlier one still waiting, keeps the box, and the new
// one waits in its sending record for a later run, as for a busy node. While
// files go in, the run holds the node's busy flag in the outbound (the mailer
// sends nothing of a busy node, from its boxes neither) until its batch has
// noted them sent; a batch that cannot be written takes them out again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/node_address.h"
#include "core/run_context.h"
#include "tic/control/send_record.h"
#include "tic/outbound/flow_attach.h"
#include "tic/outbound/outbound_session.h"

namespace qv {

// Whether what goes to user through a link of these flags goes into its
// filebox: every kind of sending that would use the flow file does (a file
// with its control file, one for a packed link too, and a bare file); a
// netmail attach with a description stays a netmail.
bool SendsIntoFileBox(const User& user, uint16_t flags);

// "zone.net.node.point" of address, with ".h" for the hold box.
std::string FileBoxName(const NodeAddress& address, bool hold);

// The directory of user's filebox, with its trailing '/': its own, or its
// box in FileBoxes. Empty when it has none, or its box is to be in
// FileBoxes and none is set.
std::string FileBoxDirectory(Env& env, const Config& config, const User& user);

// Every filebox there is on the disk: the directories in FileBoxes (never
// one under a link) and the users' own boxes, each once, with a trailing '/'.
std::vector<std::string> FileBoxDirectories(Env& env, const Config& config);

// Puts file (to send and keep) into user's filebox and, when given, the
// control file ticFile from the hold directory: moved in when it was made
// for this (KillFile::kMadeForIt), or, for one that waits to be sent already
// (PATCH), given a name in the box as well and removed from the hold
// directory once the batch is on the disk. Logged as "  putting into
// filebox DIR" and a line per file. Either both go in or neither; false,
// logged, when they could not, also when the box holds a file of that name
// already (in any letter case): the file then waits for a later run.
bool FileBoxAttach(RunContext& run, OutboundSession& out, const User& user,
                   const std::string& file, const std::optional<std::string>& ticFile,
                   KillFile kill);

// What user's filebox holds of the stored file of record, as a killed run
// left it: nothing; the file alone (the file itself, or a whole copy); or
// the file with a control file of this program's for it.
enum class InFileBox { kNothing, kFileAlone, kFileAndControlFile };
InFileBox WhatFileBoxHolds(RunContext& run, const User& user, const SendRecord& record);

// Takes the stored file of record out of user's filebox again: put there by
// a run killed before its control file followed, it could not be taken in
// alone. Done under the node's busy flag; a busy node keeps it for now.
void TakeBackFromFileBox(RunContext& run, OutboundSession& out, const User& user,
                         const SendRecord& record);

// The names of the files every filebox holds: files still to be sent.
std::vector<std::string> NamesInFileBoxes(RunContext& run);

// The control files of this program's in every filebox that a run stopped
// by a power loss did not leave whole: to go before the mailer sends them.
std::vector<std::string> UnfinishedInFileBoxes(RunContext& run);

}  // namespace qv
