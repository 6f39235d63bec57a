/*
 * Builds archives in memory. ArchiveBytes lets SetFormat choose the libarchive writer and feeds it
 * the members, while Append collects the output in a string. TarHeader needs no library: it fills
 * one ustar block by hand, with a size that need not match the data put after it.
 */
#include "support/test_archives.h"

#include <cstdio>
#include <cstring>

#ifdef QV_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace qv::test {

#ifdef QV_HAVE_LIBARCHIVE

namespace {

// Returning the full length tells libarchive that the whole block was taken.
la_ssize_t Append(archive*, void* out, const void* buffer, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

void SetFormat(archive* a, ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kZipDeflate:
      archive_write_set_format_zip(a);
      break;
    case ArchiveKind::kZipStored:
      archive_write_set_format_zip(a);
      archive_write_set_options(a, "zip:compression=store");
      break;
    case ArchiveKind::kZipEncrypted:
      archive_write_set_format_zip(a);
      archive_write_set_options(a, "zip:encryption=zipcrypt");
      archive_write_set_passphrase(a, "secret");
      break;
    case ArchiveKind::k7Zip:
      archive_write_set_format_7zip(a);
      break;
    case ArchiveKind::kTar:
      archive_write_set_format_ustar(a);
      break;
  }
}

}  // namespace

std::string ArchiveBytes(ArchiveKind kind, const std::vector<ArchiveMember>& members) {
  std::string out;
  archive* a = archive_write_new();
  SetFormat(a, kind);
  // Keeps the last output block from being padded to the full block size.
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(a, &out, nullptr, Append, nullptr);
  for (const ArchiveMember& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
    archive_entry_set_mtime(entry, 1700000000, 0);
    archive_write_header(a, entry);
    archive_write_data(a, member.data.data(), member.data.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive through Append, so it must come before out is returned.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

#else

std::string ArchiveBytes(ArchiveKind, const std::vector<ArchiveMember>&) { return {}; }

#endif

std::string TarHeader(const std::string& name, uint64_t size) {
  char header[512] = {};
  std::snprintf(header, 100, "%s", name.c_str());
  std::snprintf(header + 100, 8, "%07o", 0644);
  std::snprintf(header + 108, 8, "%07o", 0);
  std::snprintf(header + 116, 8, "%07o", 0);
  // Eleven octal digits and a zero byte: 1234 becomes 00000002322.
  std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(size));
  std::snprintf(header + 136, 12, "%011o", 0);
  header[156] = '0';
  std::memcpy(header + 257, "ustar", 6);
  std::memcpy(header + 263, "00", 2);
  // The checksum is summed with its own field as eight blanks. The six digits and zero byte
  // written afterwards replace seven of them; the eighth stays a blank.
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  std::snprintf(header + 148, 8, "%06o", sum);
  return std::string(header, sizeof header);
}

}  // namespace qv::test
