#include "tool/formats/zip_archive.hpp"

#include <zip.h>

#include <memory>

#include "tool/formats/record_format.hpp"

namespace reelbox::tool {
namespace {

/// libzip's message for an error code.
std::string ZipMessage(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string message = zip_error_strerror(&error);
  zip_error_fini(&error);
  return message;
}

std::string ZipMessage(zip_error_t* error) { return zip_error_strerror(error); }

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
  void operator()(zip_file_t* member) const { zip_fclose(member); }
};
struct SourceFreer {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Source = std::unique_ptr<zip_source_t, SourceFreer>;

/// The archive of `bytes`, opened to read (the bytes stay the caller's).
Archive OpenArchive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) throw FormatError("not a zip archive: " + ZipMessage(&error));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    const std::string why = ZipMessage(&error);
    zip_error_fini(&error);
    throw FormatError("not a zip archive that can be read (" + why + ")");
  }
  return Archive(archive);
}

}  // namespace

bool LooksLikeZip(std::string_view bytes) {
  return bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06");
}

std::string UnzippedMember(std::string_view archive_bytes, const char* name) {
  const Archive archive = OpenArchive(archive_bytes);
  const zip_int64_t index = zip_name_locate(archive.get(), name, ZIP_FL_NOCASE);
  if (index < 0) throw FormatError(std::string("a zip archive without ") + name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
    throw FormatError(std::string("the zip archive does not tell the size of ") + name);
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    throw FormatError(std::string(name) + " is encrypted in the zip archive");
  }
  const std::string unpacked_size = std::to_string(stat.size) + " bytes";
  if (stat.size > kLargestUnpacked) {
    throw FormatError(std::string(name) + " would unpack to " + unpacked_size +
                      ", more than the 64 MiB that reelbox-data unpacks");
  }
  if (stat.size > kMostUnpackedPerPacked * stat.comp_size) {
    throw FormatError(std::string(name) + " would unpack to " + unpacked_size + " from " +
                      std::to_string(stat.comp_size) +
                      " packed, more than 100 times its packed size");
  }
  const std::unique_ptr<zip_file_t, MemberCloser> member(
      zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!member) {
    throw FormatError(std::string(name) + " cannot be unpacked (" +
                      ZipMessage(zip_error_code_zip(zip_get_error(archive.get()))) + ")");
  }
  // One byte more than it said it holds, to find a member that unpacks to more.
  std::string bytes(static_cast<std::size_t>(stat.size) + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const zip_int64_t read = zip_fread(member.get(), bytes.data() + got, bytes.size() - got);
    if (read < 0) {
      throw FormatError(std::string(name) + " cannot be unpacked (" +
                        zip_file_strerror(member.get()) + ")");
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  if (got != stat.size) {
    throw FormatError(std::string(name) + " unpacks to " + (got > stat.size ? "more" : "less") +
                      " than the zip archive says");
  }
  bytes.resize(got);
  return bytes;
}

std::string ZipArchiveOf(const char* name, std::string_view bytes) {
  return ZipArchiveOf(name, std::vector<std::string_view>{bytes});
}

std::string ZipArchiveOf(const char* name, const std::vector<std::string_view>& pieces) {
  zip_error_t error;
  zip_error_init(&error);
  const Source target(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!target) throw FormatError("cannot make a zip archive: " + ZipMessage(&error));
  zip_source_keep(target.get());  // the archive's closing would free it otherwise
  Archive archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_source_free(target.get());  // the hold taken above
    throw FormatError("cannot make a zip archive: " + ZipMessage(&error));
  }
  std::vector<zip_buffer_fragment_t> fragments;
  for (const std::string_view piece : pieces) {
    fragments.push_back(
        {reinterpret_cast<zip_uint8_t*>(const_cast<char*>(piece.data())), piece.size()});
  }
  zip_source_t* member =
      zip_source_buffer_fragment(archive.get(), fragments.data(), fragments.size(), 0);
  const zip_int64_t index =
      member == nullptr ? -1 : zip_file_add(archive.get(), name, member, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    if (member != nullptr) zip_source_free(member);
    throw FormatError("cannot make a zip archive: " +
                      ZipMessage(zip_error_code_zip(zip_get_error(archive.get()))));
  }
  // The fastest level: the XML packs to a tenth of its size even so, in a third of the time.
  zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  if (zip_close(archive.get()) != 0) {
    throw FormatError("cannot make a zip archive: " +
                      ZipMessage(zip_error_code_zip(zip_get_error(archive.get()))));
  }
  static_cast<void>(archive.release());  // zip_close freed it
  std::string zipped;
  if (zip_source_open(target.get()) != 0) throw FormatError("cannot read the zip archive made");
  char piece[1 << 16];
  for (;;) {
    const zip_int64_t read = zip_source_read(target.get(), piece, sizeof piece);
    if (read < 0) {
      zip_source_close(target.get());
      throw FormatError("cannot read the zip archive made");
    }
    if (read == 0) break;
    zipped.append(piece, static_cast<std::size_t>(read));
  }
  zip_source_close(target.get());
  return zipped;
}

}  // namespace reelbox::tool
