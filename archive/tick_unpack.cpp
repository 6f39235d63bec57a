#include "archive/tick_unpack.h"

#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "archive/member_writer.h"
#include "archive/tick_archive_layout.h"
#include "core/text.h"
#include "core/config_batch.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

struct ArchiveKind {
  const char* pattern;
  const char* name;  // in "Processing %s archive '%s'"
  bool hasHeader;
};

constexpr ArchiveKind kTickEcho{kTickEchoPattern, "TickEcho", false};
constexpr ArchiveKind kTickPack{kTickPackPattern, "TickPack", true};

// The progress line of one member goes to the console only. A name is shown
// with its control bytes as '?', so that it stays on its line.
void PrintMemberName(std::FILE* console, const std::string& name) {
  if (!console) return;
  std::fprintf(console, "  %s", ShownText(name).c_str());
}

void EndProgressLine(std::FILE* console, MemberResult result) {
  if (!console) return;
  if (result == MemberResult::kDiskFull) std::fputs(" --- not enough diskspace", console);
  std::fputc('\n', console);
  std::fflush(console);
}

bool ReadBytes(FileHandle& file, unsigned char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const int64_t n = file.Read(buffer + done, count - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool HeaderFits(FileHandle& archive, uint64_t size) {
  unsigned char header[kTickPackHeaderSize];
  return ReadBytes(archive, header, sizeof header) && TickPackHeaderValid(header, size);
}

// Ends the progress line of a member and tells what became of it; true when
// the member is in the inbound.
bool ReportMember(Log& log, std::FILE* console, MemberResult result, const Member& member,
                  const std::string& target, const std::string& path) {
  EndProgressLine(console, result);
  switch (result) {
    case MemberResult::kUnpacked:
    case MemberResult::kAlreadyThere:
      return true;
    case MemberResult::kDiskFull:
      break;
    case MemberResult::kBadName:
      log.Message("  Refused file name '%s'", OnOneLine(member.name).c_str());
      break;
    case MemberResult::kNameTaken:
      log.Message("  File '%s' is in the inbound already", target.c_str());
      break;
    case MemberResult::kCreateFailed:
      log.Message("Can't create target file %s", target.c_str());
      break;
    case MemberResult::kCutOff:
      log.Message("  file has errors");
      break;
    case MemberResult::kReadError:
      log.Message("  Can't read archive '%s'", path.c_str());
      break;
  }
  return false;
}

// The members of a kept archive that an earlier run put into the inbound,
// by where they start in the archive: TICK may have taken them in since, and
// written out again they would be taken in (and sent) twice. The note lies
// beside the archive under a name of this program's own and goes with it.
std::string UnpackedNoteOf(const std::string& archive) {
  return DirectoryOf(archive) + std::string(kBookkeepingPrefix) + BaseNameOf(archive) +
         ".unpacked";
}

// The first line is the archive's size: a note left beside another archive
// of the name (its own could not be removed with it) is no note of this one.
std::set<int64_t> ReadUnpackedNote(Env& env, const std::string& archive, int64_t size) {
  std::set<int64_t> done;
  const std::optional<std::string> text = ReadWholeFile(env, UnpackedNoteOf(archive));
  const std::string sizeLine = "Size " + std::to_string(size) + "\r\n";
  if (!text || !text->starts_with(sizeLine)) return done;
  size_t start = sizeLine.size();
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    int64_t offset = 0;
    bool digits = end > start;
    for (size_t at = start; at < end && digits; ++at) {
      const char c = (*text)[at];
      if (c == '\r' && at + 1 == end) break;
      digits = c >= '0' && c <= '9' && offset < (int64_t{1} << 50);
      offset = offset * 10 + (c - '0');
    }
    if (digits) done.insert(offset);
    start = end + 1;
  }
  return done;
}

std::string UnpackedNoteText(int64_t size, const std::set<int64_t>& done) {
  std::string text = "Size " + std::to_string(size) + "\r\n";
  for (const int64_t offset : done) text += std::to_string(offset) + "\r\n";
  return text;
}

// The number of members that are not in the inbound now; the members that
// are (or were, by the note) are added to done, by their offsets.
unsigned UnpackMembers(RunContext& run, std::FILE* console, FileHandle& archive, uint64_t size,
                       const std::string& path, std::set<int64_t>& done) {
  unsigned errors = 0;
  for (;;) {
    const int64_t position = archive.Position();
    if (position < 0) {
      run.log.Message("  Can't read archive '%s'", path.c_str());
      return errors + 1;
    }
    // Fewer bytes than a member header are no member: the archive ends.
    if (size - static_cast<uint64_t>(position) < kMemberHeaderSize) return errors;
    unsigned char header[kMemberHeaderSize];
    if (!ReadBytes(archive, header, sizeof header)) {
      run.log.Message("  Can't read archive '%s'", path.c_str());
      return errors + 1;
    }
    const MemberHeader parsed = ParseMemberHeader(header);
    const Member member{parsed.name, parsed.length};
    if (done.count(position)) {
      // In the inbound once already: not again.
      const int64_t next = archive.Position() + int64_t{member.length};
      if (static_cast<uint64_t>(next) <= size && archive.Seek(next, SeekOrigin::kStart) == next)
        continue;
    }
    PrintMemberName(console, member.name);
    std::string target;
    const MemberResult result =
        UnpackMember(run.env, archive, size, run.config.inbound, member, target);
    if (result == MemberResult::kUnpacked || result == MemberResult::kAlreadyThere)
      done.insert(position);
    if (!ReportMember(run.log, console, result, member, target, path)) ++errors;
    if (!ArchiveGoesOn(result)) return errors;
  }
}

// The archive goes only once its members and their names are on stable
// storage, with the rest of the run's batch: a crash right after must not
// lose both.
void RemoveUnpackedArchive(RunContext& run, const std::string& path) {
  run.batch.directories.insert(run.config.inbound);
  if (CommitRun(run) != BatchCommit::kCommitted) {
    run.log.Message("  Can't flush inbound directory; archive '%s' kept", path.c_str());
    return;
  }
  if (!RemoveIfThere(run.env, path)) {
    run.log.Message("Couldn't remove archive '%s'", path.c_str());
    return;
  }
  (void)RemoveIfThere(run.env, UnpackedNoteOf(path));  // one left names offsets of nothing
}

// A kept archive's note of what is in the inbound, with the members, on the
// disk before TICK takes any of them in.
void KeepUnpackedNote(RunContext& run, const std::string& path, int64_t size,
                      const std::set<int64_t>& done) {
  if (done.empty()) return;
  run.batch.rewrites[UnpackedNoteOf(path)].text = UnpackedNoteText(size, done);
  run.batch.directories.insert(run.config.inbound);
  (void)CommitRun(run);  // a failure is logged; the members stay for TICK all the same
}

void UnpackArchive(RunContext& run, std::FILE* console, const ArchiveKind& kind,
                   const std::string& name) {
  const std::string path = run.config.inbound + name;
  OpenResult opened = OpenRetrying(run.env, path, OpenMode::kRead);
  if (!opened.ok()) {
    if (opened.status == OpenStatus::kHeld)
      run.log.Message("Archive '%s' is busy; left for a later run", path.c_str());
    else
      run.log.Message("Couldn't access archive '%s'", path.c_str());
    return;
  }
  FileHandle& archive = *opened.file;
  // A pipe or device under an archive's name reads as empty or never ends.
  if (!archive.IsRegularFile()) {
    run.log.Message("Couldn't access archive '%s'", path.c_str());
    return;
  }
  run.log.Message("Processing %s archive '%s'", kind.name, name.c_str());
  const int64_t size = archive.Size();
  if (size < 0 || (kind.hasHeader && !HeaderFits(archive, static_cast<uint64_t>(size)))) {
    run.log.Message("  file has errors");
    return;
  }
  std::set<int64_t> done = ReadUnpackedNote(run.env, path, size);
  const unsigned errors =
      UnpackMembers(run, console, archive, static_cast<uint64_t>(size), path, done);
  opened.file.reset();
  if (errors == 0) {
    RemoveUnpackedArchive(run, path);
    return;
  }
  KeepUnpackedNote(run, path, size, done);
  run.log.Message("  %u file(s) not unpacked; archive '%s' kept", errors, path.c_str());
}

void UnpackAll(RunContext& run, std::FILE* console, const ArchiveKind& kind) {
  for (const DirEntry& entry :
       run.env.Search(run.config.inbound, kind.pattern, SearchKind::kFilesOnly)) {
    if (run.intakeStopped) return;
    UnpackArchive(run, console, kind, entry.name);
  }
}

}  // namespace

void UnpackScan(RunContext& run, std::FILE* console) {
  TickEchoUnpack(run, console);
  TickPackUnpack(run, console);
}

void TickEchoUnpack(RunContext& run, std::FILE* console) { UnpackAll(run, console, kTickEcho); }
void TickPackUnpack(RunContext& run, std::FILE* console) { UnpackAll(run, console, kTickPack); }

}  // namespace qv
