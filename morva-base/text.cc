/*
 * Reads whole files into strings, tests whether a path lies under a folder, and splits,
 * lower-cases and quotes text. read_utf8_file adds an encoding check to read_file_bytes, and
 * contained_path resolves links before handing both paths to lies_inside. debug_quoted supplies
 * the sink for write_debug_quoted, whose loop in the header asks debug_escape about one character
 * at a time.
 */
#include "morva-base/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unicode/uchar.h>

#include "morva-base/utf8.h"

namespace morva::base {

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

Result<std::string> read_file_bytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::string bytes;
  // A regular file's bytes are read into room of its size: grown by appends, a 50 MB page would hold a third more
  // than it needs for as long as it is kept.
  struct stat info {};
  // The size is only a hint: the loop below reads until end of file whatever fstat reports, so a
  // pipe or a file that reports size zero is still read whole.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Copied before ::close, which may set errno again.
      const int error = errno;  // a folder opens but fails here with EISDIR
      ::close(fd);
      return fail(std::strerror(error));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

Result<std::string> read_utf8_file(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return bytes;
}

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto part = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++part) {
    if (r->empty()) continue;  // a trailing separator of the root
    // The end test comes first because the end iterator must not be dereferenced. Whole components
    // are compared, so "/srv/data2" is not inside "/srv/data".
    if (part == path.end() || *part != *r) return false;
  }
  return true;
}

std::optional<std::filesystem::path> contained_path(const std::filesystem::path& root,
                                                  const std::filesystem::path& path) {
  std::error_code ec;
  // The root is resolved too: reached through a link, it would not match the canonical form of its
  // own files.
  const std::filesystem::path canonical_root = std::filesystem::canonical(root, ec);
  if (ec) return std::nullopt;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec || !lies_inside(canonical, canonical_root)) return std::nullopt;
  return canonical;
}

bool is_debug_printable(char32_t c) {
  // The space is itself a space separator, so it has to pass before the switch rejects that
  // category.
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

namespace detail {

std::string_view debug_escape(std::string_view text, std::size_t i, char quote, std::size_t& length,
                              char (&buffer)[16]) {
  const char c = text[i];
  length = 1;
  if (c == quote) {
    buffer[0] = '\\';
    buffer[1] = quote;
    return {buffer, 2};
  }
  switch (c) {
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: break;
  }
  const Utf8Char decoded = decode_utf8_at(text, i);
  length = decoded.length;
  if (!decoded.valid || is_debug_printable(decoded.code_point)) return {};
  const int written =
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(decoded.code_point));
  return {buffer, static_cast<std::size_t>(written)};
}

}  // namespace detail

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // Pushed even when nothing follows the last separator, so "a," gives "a" and an empty part.
  parts.push_back(text.substr(start));
  return parts;
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  write_debug_quoted(text, '"', [&out](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

}  // namespace morva::base
