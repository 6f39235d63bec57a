#include "tic/control/tic_writer.h"

#include "core/text.h"
#include "platform/clock.h"
#include "platform/clock_names.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/tic_values.h"

namespace qv {

namespace {

// Foreign files may already carry a TK name; this many are skipped at most.
constexpr int kMaxNameAttempts = 1000;

// Texts from archives may hold line ends or be longer than a line; written
// as they are, they would add lines of their own (a second Area, a
// Replaces) to the control file.
void AddLine(std::string& text, std::string_view keyword, std::string_view value) {
  text += TicLine(keyword, value);
  text += "\r\n";
}

void AddAddressLine(std::string& text, std::string_view keyword, const NodeAddress& address) {
  if (address != kNoAddress) AddLine(text, keyword, FormatAddress(address));
}

void AddOptionalLine(std::string& text, std::string_view keyword,
                     const std::optional<std::string>& value) {
  if (value) AddLine(text, keyword, *value);
}

// Seconds since 1970. A date before 1970 has no such number a reader takes,
// and one of exactly eight digits (1970 to 1973) is read as the older form,
// eight hexadecimal digits of the clock: both are written in that form.
std::string DateValue(int64_t date) {
  const std::string seconds = Format("%lld", static_cast<long long>(UnixFromClock(date)));
  if (seconds.front() == '-' || seconds.size() == 8)
    return Format("%08X", static_cast<uint32_t>(date));
  return seconds;
}

// CRC, Size and Date: the numbers both layouts write alike.
void AddNumberLines(std::string& text, const TicInfo& tic) {
  AddLine(text, "CRC", Format("%08X", tic.crc));
  if (tic.size != kUnknownSize)
    AddLine(text, "Size", Format("%lld", static_cast<long long>(tic.size)));
  if (tic.date != kUnknownDate) AddLine(text, "Date", DateValue(tic.date));
}

// Every "Desc" line the record came with, in order; a record made here has
// only its description.
void AddDescLines(std::string& text, const TicInfo& tic, bool always) {
  if (tic.descLines.empty()) {
    if (always || tic.desc) AddLine(text, "Desc", tic.desc.value_or(""));
    return;
  }
  for (const std::string& line : tic.descLines) AddLine(text, "Desc", line);
}

void AddLongDescLines(std::string& text, const TicInfo& tic) {
  for (const std::string& line : tic.ldesc) AddLine(text, "Ldesc", line);
}

void AddCarriedLines(std::string& text, const TicInfo& tic) {
  for (const TicCarriedLine& line : tic.carried) AddLine(text, line.keyword, line.value);
}

void AddPathLines(std::string& text, const TicInfo& tic) {
  for (const std::string& path : tic.pathLines) AddLine(text, "Path", path);
}

bool SameZone(const NodeAddress& a, const NodeAddress& b) { return a.zone == b.zone; }

std::string FormatForwardTic(const RunContext& run, const TicInfo& tic, const Area& area,
                             const User& user, bool shortTic) {
  std::string text;
  AddLine(text, "Area", tic.area ? *tic.area : area.tag);
  AddOptionalLine(text, "Areadesc", tic.areaDesc);
  AddAddressLine(text, "Origin", tic.origin);
  AddLine(text, "From", FormatAddress(area.aka));
  AddLine(text, "To", FormatAddress(user.address));
  AddLine(text, "File", tic.file.value_or(""));
  AddOptionalLine(text, "Lfile", tic.longName);
  AddDescLines(text, tic, true);
  AddLongDescLines(text, tic);
  AddOptionalLine(text, "Replaces", tic.replaces);
  AddNumberLines(text, tic);
  AddLine(text, "Created", kCreatedBanner);
  AddCarriedLines(text, tic);
  if (!shortTic) {
    AddPathLines(text, tic);
    for (const NodeAddress& seen : tic.seenBy)
      if (!run.config.stripSeenBys || SameZone(seen, area.aka))
        AddLine(text, "Seenby", FormatAddress(seen));
  }
  AddLine(text, "Pw", user.password);
  return text;
}

// True when the file was written.
bool LogWriteFailure(Log& log, TicWriteStatus status, const std::string& name) {
  if (status == TicWriteStatus::kCreateFailed) log.Message("Can't create file %s", name.c_str());
  if (status == TicWriteStatus::kWriteFailed)
    log.Message("Disk full writing file '%s'", name.c_str());
  return status == TicWriteStatus::kOk;
}

}  // namespace

bool IsWholeForwardTic(std::string_view text) {
  if (!text.ends_with("\r\n")) return false;
  const size_t lastLineEnd = text.rfind('\n', text.size() - 2);
  const std::string_view last =
      lastLineEnd == std::string_view::npos ? text : text.substr(lastLineEnd + 1);
  return last.starts_with("Pw ");
}

std::string FormatBadTic(const TicInfo& tic) {
  std::string text;
  AddOptionalLine(text, "Area", tic.area);
  AddOptionalLine(text, "Areadesc", tic.areaDesc);
  AddAddressLine(text, "Origin", tic.origin);
  AddAddressLine(text, "From", tic.from);
  AddAddressLine(text, "To", tic.to);
  AddOptionalLine(text, "File", tic.file);
  AddOptionalLine(text, "Lfile", tic.longName);
  AddOptionalLine(text, "Replaces", tic.replaces);
  AddDescLines(text, tic, false);
  AddLongDescLines(text, tic);
  AddNumberLines(text, tic);
  AddOptionalLine(text, "Created", tic.created);
  AddCarriedLines(text, tic);
  AddPathLines(text, tic);
  for (const NodeAddress& seen : tic.seenBy) AddLine(text, "Seenby", FormatAddress(seen));
  AddOptionalLine(text, "Pw", tic.pw);
  return text;
}

namespace {

// Tries fresh TK names in dir (with the extension, never dataPath) until
// make finds one free (anything but kExists); the full name is left in name.
// One counter per directory, shared by every extension, so a renamed or
// copied control file never meets a later name.
template <typename Make>
TicWriteStatus OnFreshName(Env& env, ClockNameCounters& names, const std::string& dir,
                           std::string_view extension, const std::string& dataPath,
                           std::string& name, Make make) {
  NewFileStatus made = NewFileStatus::kExists;
  // Each attempt goes on past the last one even when the counter cannot be
  // kept: it would otherwise give the same taken name again until the clock
  // moved on.
  uint64_t next = static_cast<uint64_t>(env.UtcNow());
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const uint64_t value = names.Next(dir, kControlNameCounter, next);
    next = value + 1;
    name = dir + TicNameStem(value) + std::string(extension);
    if (EqualsNoCase(name, dataPath)) continue;
    made = make(name);
    if (made != NewFileStatus::kExists) break;
  }
  switch (made) {
    case NewFileStatus::kWritten:
      return TicWriteStatus::kOk;
    case NewFileStatus::kWriteFailed:
      return TicWriteStatus::kWriteFailed;
    default:
      return TicWriteStatus::kCreateFailed;
  }
}

}  // namespace

TicWriteStatus WriteTicText(Env& env, ClockNameCounters& names, const std::string& dir,
                            std::string_view extension, const std::string& text, std::string& name,
                            const std::string& dataPath, const FileAccess& access, bool unnamed) {
  return OnFreshName(env, names, dir, extension, dataPath, name, [&](const std::string& path) {
    return unnamed ? WriteUnnamedNewFile(env, path, text, access)
                   : WriteNewFile(env, path, text, access);
  });
}

TicWriteStatus CreateTicFile(Env& env, ClockNameCounters& names, const std::string& dir,
                             std::string_view extension, std::string& name,
                             const FileAccess& access, std::unique_ptr<FileHandle>& file) {
  return OnFreshName(env, names, dir, extension, {}, name, [&](const std::string& path) {
    return CreateEmptyFile(env, path, access, file);
  });
}

bool WriteForwardTic(RunContext& run, const TicInfo& tic, const Area& area, const User& user,
                     bool shortTic, std::string& name) {
  const std::string text = FormatForwardTic(run, tic, area, user, shortTic);
  // The flow file that names it is written at the batch's end: until then
  // nobody looks for it, and a killed run leaves it to the clean-up of
  // control files nothing names.
  const bool unnamed = !run.config.mailerBase.empty();
  return LogWriteFailure(
      run.log,
      WriteTicText(run.env, run.clockNames, run.config.holdDir, kControlFileExtension, text, name,
                   {}, run.secretAccess, unnamed),
      name);
}

bool WriteBadTic(RunContext& run, const TicInfo& tic, const std::string& dataPath) {
  std::string name;
  return LogWriteFailure(run.log,
                         WriteTicText(run.env, run.clockNames, run.config.inbound, kKeptExtension,
                                      FormatBadTic(tic), name, dataPath, run.secretAccess),
                         name);
}

}  // namespace qv
