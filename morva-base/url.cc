// The WHATWG URL Standard's basic URL parser, serialiser, URL object setters and origins.
// The parser works on UTF-8 bytes: every character the state machine looks at is ASCII, and UTF-8
// percent-encoding a code point is percent-encoding each of its bytes, so bytes stand in for code points.
#include "morva-base/url.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/loopback.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-base/url_internal.h"

namespace morva::base {

using url_internal::EncodeSet;
using url_internal::kEof;
using url_internal::percent_encode;
using url_internal::percent_encode_byte;

namespace {

// A scheme with its own parsing rules: a backslash counts as a slash and, except for "file", a
// host is required. "file" has no default port, so default_port answers for it as for an unknown
// scheme.
struct SpecialScheme {
  std::string_view name;
  std::optional<uint16_t> default_port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// The comparison is exact, which suits the parser because scheme_state lower-cases each letter
// before it looks a scheme up. Null means the scheme is not special.
const SpecialScheme* find_special_scheme(std::string_view scheme) {
  for (const SpecialScheme& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

bool is_special_scheme(std::string_view scheme) { return find_special_scheme(scheme) != nullptr; }

// "C:" or "C|"; a normalised one only "C:".
bool is_windows_drive_letter(std::string_view s, bool normalized = false) {
  return s.size() == 2 && is_ascii_alpha(s[0]) &&
         (s[1] == ':' || (!normalized && s[1] == '|'));
}

// The letter must fill a whole segment: "C:/x" and "C|" count, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Dots may arrive percent-encoded. path_state leaves "%" alone when it fills the buffer, so "%2e"
// or "%2E" is still spelled that way here.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// Every setter's input and every parser input loses its ASCII tabs and newlines.
std::string remove_tab_and_newline(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// The result borrows `s`. The cast to unsigned matters: where char is signed, the bytes of a
// non-ASCII character would compare below 0x20 and be trimmed.
std::string_view trim_c0_control_and_space(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

// Rebuilds an error chain with `outer` in front: ("invalid URL", [a, b]) becomes (outer, [a, b]).
Error with_message(std::string outer, const Error& error) {
  const std::vector<std::string>& causes = error.causes();
  if (causes.empty()) return Error(std::move(outer));
  // The chain is built from the innermost cause outwards. With a single cause the loop below does
  // not run.
  Error chain(causes.back());
  for (size_t i = causes.size() - 1; i-- > 0;) chain = Error(causes[i], std::move(chain));
  return Error(std::move(outer), std::move(chain));
}

}  // namespace

// ---- the basic URL parser ----

class UrlParser {
 public:
  // Parsing a whole URL starts at SchemeStart. The setters enter directly at SchemeStart, Host,
  // Hostname, Port, PathStart, Query or Fragment. Host and Hostname share host_state and differ
  // only in whether a port may follow.
  enum class State : uint8_t {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Hostname,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };

  // Parsing a new URL: leading and trailing C0 controls and spaces are stripped first.
  static Result<Url> parse(std::string_view input, const Url* base) {
    // `prepared` must outlive the parser, whose input_ is a view of it. The trimmed view is copied
    // within this expression, before any temporary it borrows from is gone.
    const std::string prepared = remove_tab_and_newline(trim_c0_control_and_space(utf8_with_replacement(input)));
    Url url;
    UrlParser parser(prepared, base, url, std::nullopt);
    if (Result<void> ran = parser.run(); !ran) return std::unexpected(std::move(ran.error()));
    // The states write only the separate parts; the serialised text is stale until it is rebuilt
    // here.
    url.reserialize();
    return url;
  }

  // A setter: parses `value` into `url` from `state`. As in the standard, a failure part-way keeps the
  // changes already made (a host is set even when the port after it is out of range).
  static void apply(Url& url, std::string_view value, State state) {
    // Unlike parse, a setter does not trim: setting the fragment to " x" gives "#%20x".
    const std::string prepared = remove_tab_and_newline(utf8_with_replacement(value));
    UrlParser parser(prepared, nullptr, url, state);
    (void)parser.run();
    url.reserialize();
  }

  // A port or credentials need a host to attach to, and a file URL takes neither.
  static bool cannot_have_username_password_or_port(const Url& url) {
    return !url.host_ || url.host_->empty() || url.scheme_ == "file";
  }

  // The username and password setters: the value, percent-encoded, replaces the part.
  static void set_userinfo_part(Url& url, std::string& part, std::string_view value) {
    if (cannot_have_username_password_or_port(url)) return;
    part.clear();
    percent_encode(part, utf8_with_replacement(value), EncodeSet::Userinfo);
    url.reserialize();
  }

  // The search and hash setters: the empty string removes the part; otherwise one leading `prefix` is
  // dropped and the rest is parsed into an emptied part from `state`.
  static void set_optional_part(Url& url, std::optional<std::string>& part, char prefix, std::string_view value,
                                State state) {
    if (value.empty()) {
      part.reset();
      url.reserialize();
      return;
    }
    if (value.front() == prefix) value.remove_prefix(1);
    // query_state and fragment_state append through the optional, so it must hold a string before
    // apply runs. A value of just the prefix, such as "#", therefore leaves a part that is present
    // but empty.
    part = std::string();
    apply(url, value, state);
  }

 private:
  enum class Step : uint8_t { Continue, Stop };

  // With a state override the parser is serving a setter: it starts in that state, and several
  // states then stop at the end of their part instead of moving on.
  UrlParser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override)
      : input_(input),
        base_(base),
        url_(url),
        state_override_(state_override),
        state_(state_override.value_or(State::SchemeStart)) {}

  // Feeds one byte at a time to the current state, then kEof after the last byte. A state that
  // wants its character read again by the next state decrements pointer_, which the increment
  // below undoes. This works at the end too: stepping back from kEof makes the loop deliver kEof
  // once more, so a state entered there still gets to finish its part.
  Result<void> run() {
    const auto size = static_cast<ptrdiff_t>(input_.size());
    // The end test follows the step, so even empty input passes kEof to one state.
    for (;;) {
      const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
      if (step(c) == Step::Stop) {
        if (error_) return std::unexpected(std::move(*error_));
        return {};
      }
      if (pointer_ >= size) return {};
      ++pointer_;
    }
  }

  Step step(int c) {
    switch (state_) {
      case State::SchemeStart:
        return scheme_start_state(c);
      case State::Scheme:
        return scheme_state(c);
      case State::NoScheme:
        return no_scheme_state(c);
      case State::SpecialRelativeOrAuthority:
        return special_relative_or_authority_state(c);
      case State::PathOrAuthority:
        return path_or_authority_state(c);
      case State::Relative:
        return relative_state(c);
      case State::RelativeSlash:
        return relative_slash_state(c);
      case State::SpecialAuthoritySlashes:
        return special_authority_slashes_state(c);
      case State::SpecialAuthorityIgnoreSlashes:
        return special_authority_ignore_slashes_state(c);
      case State::Authority:
        return authority_state(c);
      case State::Host:
      case State::Hostname:
        return host_state(c);
      case State::Port:
        return port_state(c);
      case State::File:
        return file_state(c);
      case State::FileSlash:
        return file_slash_state(c);
      case State::FileHost:
        return file_host_state(c);
      case State::PathStart:
        return path_start_state(c);
      case State::Path:
        return path_state(c);
      case State::OpaquePath:
        return opaque_path_state(c);
      case State::Query:
        return query_state(c);
      case State::Fragment:
        return fragment_state(c);
    }
    return Step::Stop;
  }

  // ---- the states, in the standard's order ----

  Step scheme_start_state(int c) {
    if (is_ascii_alpha(c)) {
      buffer_ += ascii_lower(c);
      state_ = State::Scheme;
    } else if (!state_override_) {
      state_ = State::NoScheme;
      --pointer_;
    } else {
      return failure("invalid scheme");
    }
    return Step::Continue;
  }

  Step scheme_state(int c) {
    if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += ascii_lower(c);
      return Step::Continue;
    }
    if (c == ':') {
      if (state_override_) {
        // A setter may not move a URL between special and non-special schemes, nor make a URL with
        // credentials, a port or an empty host into a file URL or out of one.
        if (url_.is_special() != is_special_scheme(buffer_)) return Step::Stop;
        if ((includes_credentials() || url_.port_) && buffer_ == "file") return Step::Stop;
        if (url_.scheme_ == "file" && url_.host_ && url_.host_->empty()) return Step::Stop;
      }
      url_.scheme_ = std::move(buffer_);
      buffer_.clear();
      if (state_override_) {
        if (url_.port_ == default_port(url_.scheme_)) url_.port_.reset();
        return Step::Stop;
      }
      if (url_.scheme_ == "file") {
        // For "file" the character after the colon goes to file_state, which handles drive letters
        // and a file base.
        state_ = State::File;
      } else if (url_.is_special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
        state_ = State::SpecialRelativeOrAuthority;
      } else if (url_.is_special()) {
        state_ = State::SpecialAuthoritySlashes;
      } else if (remaining_starts_with('/')) {
        state_ = State::PathOrAuthority;
        ++pointer_;
      } else {
        url_.opaque_path_ = true;
        // An opaque path, as in "mailto:x", is a single string in path_[0]. opaque_path_state
        // indexes it without a check, so it has to be created here.
        url_.path_.assign(1, std::string());
        state_ = State::OpaquePath;
      }
      return Step::Continue;
    }
    if (!state_override_) {
      // Not a scheme after all: start over, reading the input as relative.
      buffer_.clear();
      state_ = State::NoScheme;
      // The loop's increment brings this back to 0, the first byte.
      pointer_ = -1;
      return Step::Continue;
    }
    return failure("invalid scheme");
  }

  Step no_scheme_state(int c) {
    // A base with an opaque path has no segments to resolve against, so only a reference starting
    // with "#" can use it. It keeps the base's path and query.
    if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return failure("missing scheme");
    if (base_->opaque_path_ && c == '#') {
      url_.scheme_ = base_->scheme_;
      url_.path_ = base_->path_;
      url_.opaque_path_ = true;
      url_.query_ = base_->query_;
      url_.fragment_ = std::string();
      state_ = State::Fragment;
    } else if (base_->scheme_ != "file") {
      state_ = State::Relative;
      --pointer_;
    } else {
      state_ = State::File;
      --pointer_;
    }
    return Step::Continue;
  }

  Step special_relative_or_authority_state(int c) {
    // Two slashes start a new authority; anything else is resolved against the base, with the
    // current character read again.
    if (c == '/' && remaining_starts_with('/')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = State::Relative;
      --pointer_;
    }
    return Step::Continue;
  }

  Step path_or_authority_state(int c) {
    if (c == '/') {
      state_ = State::Authority;
    } else {
      state_ = State::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  Step relative_state(int c) {
    url_.scheme_ = base_->scheme_;
    // A leading slash discards the base's path. Nothing of the base but its scheme is copied yet,
    // because a second slash would replace the authority as well.
    if (c == '/' || (url_.is_special() && c == '\\')) {
      state_ = State::RelativeSlash;
      return Step::Continue;
    }
    copy_authority_from_base();
    url_.path_ = base_->path_;
    url_.opaque_path_ = base_->opaque_path_;
    url_.query_ = base_->query_;
    // How much of the base survives depends on this character. Empty input keeps path and query,
    // "?" replaces the query, "#" keeps both and adds a fragment. Otherwise the last segment is
    // dropped: "c" against "/a/b" gives "/a/c".
    if (c == '?') {
      url_.query_ = std::string();
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment_ = std::string();
      state_ = State::Fragment;
    } else if (c != kEof) {
      url_.query_.reset();
      shorten_path();
      state_ = State::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  Step relative_slash_state(int c) {
    // A second slash means the reference brings its own authority; otherwise it is an absolute
    // path on the base's host.
    if (url_.is_special() && (c == '/' || c == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::Authority;
    } else {
      copy_authority_from_base();
      state_ = State::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  Step special_authority_slashes_state(int c) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
    if (c == '/' && remaining_starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return Step::Continue;
  }

  Step special_authority_ignore_slashes_state(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::Authority;
      --pointer_;
    }
    return Step::Continue;
  }

  // Collects bytes until it knows whether they are userinfo or a host: an "@" makes them userinfo,
  // the end of the authority makes them the host. For "a:b@c@h" the first "@" gives username "a"
  // and password "b", the second extends the password to "b%40c", and "h" is left over for the
  // host.
  Step authority_state(int c) {
    if (c == '@') {
      // Everything up to the last "@" is userinfo; an earlier "@" belongs to it, encoded.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (const char ch : buffer_) {
        // Only the first colon separates username from password. The flag outlives this call, so
        // text from a later "@" keeps going to the password and its colons are encoded.
        if (ch == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        percent_encode_byte(password_token_seen_ ? url_.password_ : url_.username_, static_cast<unsigned char>(ch),
                            EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      // Credentials must be followed by a host, for every scheme.
      if (at_sign_seen_ && buffer_.empty()) return failure("missing host");
      // Rewinds so that host_state reads the buffered bytes again. With "h/" read from position 0,
      // pointer_ is 1 and the buffer holds one byte, giving -1, which the loop raises to 0.
      pointer_ -= static_cast<ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return Step::Continue;
  }

  Step host_state(int c) {
    // On a file URL the host setters go through file_host_state, which knows no port and turns
    // "localhost" into the empty host.
    if (state_override_ && url_.scheme_ == "file") {
      --pointer_;
      state_ = State::FileHost;
      return Step::Continue;
    }
    // A colon within brackets belongs to an IPv6 address: in "[::1]:80" only the last one starts
    // the port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return failure("missing host");
      // The hostname setter rejects a value with a port outright, before the host is touched.
      if (state_override_ == State::Hostname) return failure("invalid host");
      if (!set_host_from_buffer()) return Step::Stop;
      state_ = State::Port;
      return Step::Continue;
    }
    if (ends_authority(c)) {
      --pointer_;
      if (url_.is_special() && buffer_.empty()) return failure("missing host");
      // Emptying the host through a setter would strand existing credentials or a port, so the URL
      // stays unchanged.
      if (state_override_ && buffer_.empty() && (includes_credentials() || url_.port_)) return Step::Stop;
      if (!set_host_from_buffer()) return Step::Stop;
      state_ = State::PathStart;
      // A setter ends here, which leaves the path as it was.
      return state_override_ ? Step::Stop : Step::Continue;
    }
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_ += static_cast<char>(c);
    return Step::Continue;
  }

  Step port_state(int c) {
    if (is_ascii_digit(c)) {
      buffer_ += static_cast<char>(c);
      return Step::Continue;
    }
    // Under a setter any non-digit ends the number, so "8080abc" sets 8080. When parsing a whole
    // URL, the same text is an invalid port.
    if (ends_authority(c) || state_override_) {
      if (!buffer_.empty()) {
        uint32_t port = 0;
        for (const char d : buffer_) {
          port = port * 10 + static_cast<uint32_t>(d - '0');
          // Checked after every digit, so a long run of digits cannot wrap the 32-bit value.
          // Leading zeros are harmless.
          if (port > 65535) return failure("invalid port", Error("port is out of range"));
        }
        const auto number = static_cast<uint16_t>(port);
        url_.port_ = number == default_port(url_.scheme_) ? std::nullopt : std::optional<uint16_t>(number);
        buffer_.clear();
        if (state_override_) return Step::Stop;
      }
      // Reached by a setter that met no digit. The port is untouched, and apply ignores the error.
      if (state_override_) return failure("invalid port");
      state_ = State::PathStart;
      --pointer_;
      return Step::Continue;
    }
    return failure("invalid port");
  }

  Step file_state(int c) {
    url_.scheme_ = "file";
    url_.host_ = std::string();
    if (c == '/' || c == '\\') {
      state_ = State::FileSlash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
      // The base supplies host, path and query first; the branches below then discard what the
      // reference replaces, much as relative_state does.
      url_.host_ = base_->host_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (c == '?') {
        url_.query_ = std::string();
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
      } else if (c != kEof) {
        url_.query_.reset();
        // A drive letter starts a new absolute path instead of resolving against the base's.
        if (!starts_with_windows_drive_letter(rest())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = State::Path;
        --pointer_;
      }
    } else {
      state_ = State::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  Step file_slash_state(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::FileHost;
      return Step::Continue;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      if (!starts_with_windows_drive_letter(rest()) && !base_->path_.empty() &&
          is_windows_drive_letter(base_->path_[0], true)) {
        url_.path_.push_back(base_->path_[0]);
      }
    }
    state_ = State::Path;
    --pointer_;
    return Step::Continue;
  }

  Step file_host_state(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return Step::Continue;
    }
    // The delimiter is read again by the next state, which needs it to start the path, query or
    // fragment.
    --pointer_;
    if (!state_override_ && is_windows_drive_letter(buffer_)) {
      // "file://C:/" names a drive, not a host; the buffer is read again as the first path segment.
      state_ = State::Path;
    } else if (buffer_.empty()) {
      url_.host_ = std::string();
      if (state_override_) return Step::Stop;
      state_ = State::PathStart;
    } else {
      if (!set_host_from_buffer()) return Step::Stop;
      if (url_.host_ == "localhost") url_.host_ = std::string();
      if (state_override_) return Step::Stop;
      state_ = State::PathStart;
    }
    return Step::Continue;
  }

  Step path_start_state(int c) {
    if (url_.is_special()) {
      state_ = State::Path;
      if (c != '/' && c != '\\') --pointer_;
    } else if (!state_override_ && c == '?') {
      url_.query_ = std::string();
      state_ = State::Query;
    } else if (!state_override_ && c == '#') {
      url_.fragment_ = std::string();
      state_ = State::Fragment;
    } else if (c != kEof) {
      state_ = State::Path;
      if (c != '/') --pointer_;
    } else if (state_override_ && !url_.host_) {
      url_.path_.emplace_back();
    }
    return Step::Continue;
  }

  // Collects one encoded segment in buffer_ and files it at a slash or at the end of the path. A
  // backslash ends a segment only in a special URL.
  Step path_state(int c) {
    const bool slash = c == '/' || (url_.is_special() && c == '\\');
    if (c != kEof && !slash && (state_override_ || (c != '?' && c != '#'))) {
      percent_encode_byte(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
      return Step::Continue;
    }
    // Drops the segment before it. Where the path ends at the dots, an empty segment keeps the
    // trailing slash: "/a/b/.." becomes "/a/", while "/a/../b" becomes "/b".
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!slash) url_.path_.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path_.emplace_back();
    } else {
      // Only the first segment of a file URL is a drive, so "C|" becomes "C:" there and nowhere
      // else.
      if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      url_.path_.push_back(std::move(buffer_));
    }
    // Also covers the dot segments, which were not moved out, and the moved-from string, whose
    // contents are unspecified.
    buffer_.clear();
    if (c == '?') {
      url_.query_ = std::string();
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment_ = std::string();
      state_ = State::Fragment;
    }
    return Step::Continue;
  }

  Step opaque_path_state(int c) {
    std::string& path = url_.path_[0];
    if (c == '?') {
      url_.query_ = std::string();
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment_ = std::string();
      state_ = State::Fragment;
    } else if (c == ' ') {
      // A space just before the query or fragment is encoded so that it is not lost as trailing
      // space when the URL is serialised and parsed again.
      path += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
    } else if (c != kEof) {
      // An opaque path is kept nearly as written: only controls and bytes above 0x7E are encoded.
      percent_encode_byte(path, static_cast<unsigned char>(c), EncodeSet::C0Control);
    }
    return Step::Continue;
  }

  Step query_state(int c) {
    // For the search setter "#" does not end the query; it is encoded as "%23". The states that
    // lead here, and set_optional_part, have already given query_ a string.
    if (c == '#' && !state_override_) {
      url_.fragment_ = std::string();
      state_ = State::Fragment;
    } else if (c != kEof) {
      percent_encode_byte(*url_.query_, static_cast<unsigned char>(c),
                          url_.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
    }
    return Step::Continue;
  }

  Step fragment_state(int c) {
    if (c != kEof) percent_encode_byte(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::Fragment);
    return Step::Continue;
  }

  // ---- helpers ----

  [[nodiscard]] std::string_view rest() const {
    return pointer_ < static_cast<ptrdiff_t>(input_.size()) ? input_.substr(static_cast<size_t>(pointer_))
                                                            : std::string_view();
  }

  // Looks one byte past the current one, and is false at the end of the input.
  [[nodiscard]] bool remaining_starts_with(char ch) const {
    const auto next = static_cast<size_t>(pointer_ + 1);
    return next < input_.size() && input_[next] == ch;
  }

  [[nodiscard]] bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\');
  }

  [[nodiscard]] bool includes_credentials() const { return !url_.username_.empty() || !url_.password_.empty(); }

  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  bool set_host_from_buffer() {
    // The flag tells the host parser that the scheme is not special. On failure the URL keeps its
    // previous host, and the caller must stop.
    Result<std::string> host = url_internal::parse_host(buffer_, !url_.is_special());
    if (!host) {
      failure("invalid host", std::move(host.error()));
      return false;
    }
    url_.host_ = std::move(*host);
    // The port digits are gathered in the same buffer, so it has to be empty by then.
    buffer_.clear();
    return true;
  }

  // Removes the last path segment, except a lone drive letter of a file URL.
  void shorten_path() {
    if (url_.scheme_ == "file" && url_.path_.size() == 1 && is_windows_drive_letter(url_.path_[0], true)) return;
    if (!url_.path_.empty()) url_.path_.pop_back();
  }

  // Records the error for run to return; the caller must pass on the Stop. Any detail, such as a
  // host parser's message, becomes the innermost cause beneath `reason`.
  Step failure(std::string reason, std::optional<Error> detail = std::nullopt) {
    error_ = Error("invalid URL", detail ? Error(std::move(reason), std::move(*detail)) : Error(std::move(reason)));
    return Step::Stop;
  }

  std::string_view input_;
  // Signed because stepping back at the first byte, or starting over, puts it at -1 until the loop
  // increments it.
  ptrdiff_t pointer_ = 0;
  const Url* base_;
  // Written in place, so whatever was set before a failure stays. parse hides this by discarding
  // its local Url; apply lets it show.
  Url& url_;
  std::optional<State> state_override_;
  State state_;
  // The scheme, userinfo, host, port or path segment being read. It is shared between states, so
  // each must leave it empty unless the next one is meant to reuse it.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::optional<Error> error_;
};

// ---- Url ----

Result<Url> Url::parse(std::string_view input, const Url* base) { return UrlParser::parse(input, base); }

Result<Url> Url::parse(std::string_view input, std::string_view base) {
  Result<Url> base_url = UrlParser::parse(base, nullptr);
  // The base's own outer message is replaced, so the chain reads "invalid URL", then "invalid base
  // URL", then the cause, without saying "invalid URL" twice.
  if (!base_url) return fail(Error("invalid URL", with_message("invalid base URL", base_url.error())));
  return UrlParser::parse(input, &*base_url);
}

bool Url::can_parse(std::string_view input, const Url* base) { return UrlParser::parse(input, base).has_value(); }

Result<Url> Url::from_file_path(std::string_view absolute_path) {
  if (absolute_path.empty() || absolute_path.front() != '/') {
    return fail("file path is not absolute: \"" + std::string(absolute_path) + "\"");
  }
  if (absolute_path.find('\0') != std::string_view::npos) return fail("file path contains a NUL byte");
  std::string text = "file://";
  // Encoding first keeps each byte of a file name literal. A "%" becomes "%25", so a name
  // containing "%20" is not decoded to a space later, and "?", "#" and "\" cannot end a segment.
  // Dot segments are not encoded, so parse still resolves them.
  percent_encode(text, absolute_path, EncodeSet::LocalPath);
  Result<Url> url = parse(text);
  if (!url) return fail(url.error().context("could not make a file URL of \"" + std::string(absolute_path) + "\""));
  return url;
}

Result<std::string> Url::to_file_path() const {
  if (scheme_ != "file") return fail("not a file URL: " + serialized_);
  if (host_ && !host_->empty() && *host_ != "localhost") {
    return fail("file URL names a host other than this machine: " + *host_);
  }
  std::string path;
  for (const std::string& segment : path_) {
    // Decoded segment by segment, so that an encoded slash can be told from a separator; decoding
    // the joined path would lose the difference.
    const std::string decoded = percent_decode(segment);
    // A decoded "/" or NUL would change which file the path names.
    if (decoded.find('/') != std::string::npos) return fail("file URL path has an encoded \"/\" in a segment");
    if (decoded.find('\0') != std::string::npos) return fail("file URL path has an encoded NUL byte");
    path += '/';
    path += decoded;
  }
  if (path.empty()) path = "/";
  return path;
}

std::string Url::serialize(bool exclude_fragment) const {
  if (!exclude_fragment || !fragment_) return serialized_;
  // Relies on reserialize putting the fragment last: its size plus one for "#" is cut off.
  return serialized_.substr(0, serialized_.size() - fragment_->size() - 1);
}

// Must run after every change to the parts, since serialize returns the stored text. An empty
// query or fragment that is present still writes its "?" or "#".
void Url::reserialize() {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += '@';
    }
    out += *host_;
    if (port_) out += ":" + std::to_string(*port_);
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // Without the "/." a path starting "//" would read back as a host.
    out += "/.";
  }
  out += pathname();
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  serialized_ = std::move(out);
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::protocol() const { return scheme_ + ":"; }
std::string Url::username() const { return username_; }
std::string Url::password() const { return password_; }

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(std::string()); }
std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

// Each segment brings its own leading slash: no segments give an empty string, one empty segment
// gives "/", and "a" followed by an empty one gives "/a/".
std::string Url::pathname() const {
  if (opaque_path_) return path_.empty() ? std::string() : path_[0];
  std::string out;
  for (const std::string& segment : path_) {
    out += '/';
    out += segment;
  }
  return out;
}

// A query that is present but empty reads as the empty string, though the serialised URL still
// shows its "?".
std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }
std::string Url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string(); }

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL's origin is that of the http(s) URL its path names; anything else is opaque.
    Result<Url> path_url = parse(pathname());
    // The nesting stops after one level, because only an http or https URL is asked for its origin
    // again.
    if (path_url && (path_url->scheme_ == "http" || path_url->scheme_ == "https")) return path_url->origin();
    return Origin::new_opaque();
  }
  if (scheme_ == "ftp" || scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss") {
    return Origin{.opaque = false, .scheme = scheme_, .host = host_.value_or(std::string()), .port = port_};
  }
  // file URLs included: their origin is left opaque.
  return Origin::new_opaque();
}

Result<void> Url::set_href(std::string_view value) {
  // Parsed into a separate object first, so a failure leaves this URL unchanged.
  Result<Url> parsed = parse(value);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  *this = std::move(*parsed);
  return {};
}

void Url::set_protocol(std::string_view value) {
  // The added colon ends the scheme, so "http" and "http:" both work: scheme_state stops at the
  // first colon. A value that is no scheme fails before anything is written.
  UrlParser::apply(*this, std::string(value) + ":", UrlParser::State::SchemeStart);
}

void Url::set_username(std::string_view value) { UrlParser::set_userinfo_part(*this, username_, value); }
void Url::set_password(std::string_view value) { UrlParser::set_userinfo_part(*this, password_, value); }

void Url::set_host(std::string_view value) {
  if (opaque_path_) return;
  UrlParser::apply(*this, value, UrlParser::State::Host);
}

void Url::set_hostname(std::string_view value) {
  if (opaque_path_) return;
  UrlParser::apply(*this, value, UrlParser::State::Hostname);
}

void Url::set_port(std::string_view value) {
  if (UrlParser::cannot_have_username_password_or_port(*this)) return;
  if (value.empty()) {
    port_.reset();
    reserialize();
    return;
  }
  UrlParser::apply(*this, value, UrlParser::State::Port);
}

void Url::set_pathname(std::string_view value) {
  if (opaque_path_) return;
  // path_state only appends segments, so the old ones must go first. For an empty value a special
  // URL still ends up with "/".
  path_.clear();
  UrlParser::apply(*this, value, UrlParser::State::PathStart);
}

void Url::set_search(std::string_view value) {
  UrlParser::set_optional_part(*this, query_, '?', value, UrlParser::State::Query);
}

void Url::set_hash(std::string_view value) {
  UrlParser::set_optional_part(*this, fragment_, '#', value, UrlParser::State::Fragment);
}

// ---- Origin and free functions ----

Origin Origin::new_opaque() {
  // Ids start at 1 because same_origin treats 0 as matching nothing. The counter is atomic so that
  // concurrent calls get different ids; relaxed order is enough, as nothing else depends on it.
  static std::atomic<uint64_t> next_id{1};
  return Origin{.opaque_id = next_id.fetch_add(1, std::memory_order_relaxed)};
}

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

bool Origin::same_origin(const Origin& other) const {
  // Opaque origins are equal only through a shared nonzero id, so a copy matches its source and
  // two separate new_opaque results do not match.
  if (opaque || other.opaque) return opaque && other.opaque && opaque_id != 0 && opaque_id == other.opaque_id;
  return scheme == other.scheme && host == other.host && port == other.port;
}

// Opaque origins all serialise to "null", so the key uses the id to tell them apart.
std::string origin_key(const Origin& origin) {
  return origin.opaque ? "opaque:" + std::to_string(origin.opaque_id) : origin.serialize();
}

// Accepts https anywhere, and http only for a loopback address, "localhost" or a name under it.
// Trailing dots are dropped before the names are compared, so "app.localhost." counts too.
bool is_secure_origin(const Url& url) {
  if (url.scheme() == "https") return true;
  if (url.scheme() != "http") return false;
  if (is_loopback_host(url)) return true;
  // The host parser has lower-cased a domain already.
  const std::string host = url.hostname();
  std::string_view name = host;
  while (name.ends_with('.')) name.remove_suffix(1);
  return name == "localhost" || name.ends_with(".localhost");
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  const SpecialScheme* special = find_special_scheme(scheme);
  return special ? special->default_port : std::nullopt;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    // Past the end a zero stands in, which is not a hex digit, so a cut escape such as "%4" is
    // copied as it is. So is a malformed one like "%zz".
    const auto hi = static_cast<unsigned char>(i + 1 < input.size() ? input[i + 1] : 0);
    const auto lo = static_cast<unsigned char>(i + 2 < input.size() ? input[i + 2] : 0);
    if (input[i] == '%' && is_ascii_hex_digit(hi) && is_ascii_hex_digit(lo)) {
      out += static_cast<char>(*hex_digit_value(hi) * 16 + *hex_digit_value(lo));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

// ---- percent-encoding ----

namespace url_internal {
namespace {

// The larger sets build on the smaller: Path on Query, Userinfo and LocalPath on Path. "%" is only
// in LocalPath, so elsewhere an escape already in the input passes through without being encoded
// twice.
bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return in_encode_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
      return in_encode_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return in_encode_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
    case EncodeSet::LocalPath:
      return in_encode_set(c, EncodeSet::Path) || c == '%' || c == '\\' || c == '|';
  }
  return true;
}

// LocalPath has to remain the last enumerator: percent_encode_byte uses the set's value as an
// index into the tables.
constexpr size_t kSetCount = static_cast<size_t>(EncodeSet::LocalPath) + 1;

// One 256-entry table per set, built once.
const std::array<std::array<bool, 256>, kSetCount>& encode_tables() {
  static const auto tables = [] {
    std::array<std::array<bool, 256>, kSetCount> t{};
    for (size_t s = 0; s < kSetCount; ++s) {
      for (int c = 0; c < 256; ++c) t[s][c] = in_encode_set(static_cast<unsigned char>(c), static_cast<EncodeSet>(s));
    }
    return t;
  }();
  return tables;
}

}  // namespace

void percent_encode_byte(std::string& out, unsigned char byte, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (encode_tables()[static_cast<size_t>(set)][byte]) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  } else {
    out += static_cast<char>(byte);
  }
}

void percent_encode(std::string& out, std::string_view bytes, EncodeSet set) {
  for (const char c : bytes) percent_encode_byte(out, static_cast<unsigned char>(c), set);
}

}  // namespace url_internal

std::string encode_base64(std::string_view bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(group >> shift) & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left, placed at the top of the group with zeros below. "A" is 0x41, so
    // the group is 0x410000; its first two 6-bit values are both 16, giving "QQ==".
    const std::uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

// Accepts only full groups of four with padding in place; whitespace and the URL-safe letters "-"
// and "_" are rejected. Empty text decodes to empty bytes.
std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto value_of = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int padding = 0;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        // Padding only at the very end, in the last one or two places.
        if (!last || k < 2) return std::nullopt;
        ++padding;
        // Padding still shifts, so the decoded bytes sit at the same positions in a short group as
        // in a full one.
        group <<= 6;
        continue;
      }
      if (padding != 0) return std::nullopt;
      const int v = value_of(c);
      if (v < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    // Canonical form: the bits the padding leaves over must be zero.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
    out.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

bool is_http_url(std::string_view text) {
  const auto parsed = Url::parse(text);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

bool is_loopback_host(const Url& url) {
  const std::string host = url.hostname();
  if (host == "localhost" || host == "[::1]") return true;
  // The parser has already put an IPv4 host in dotted-decimal form ("127.1" becomes "127.0.0.1").
  if (!host.starts_with("127.")) return false;
  // The prefix alone would also match a domain such as "127.example", so the whole host must be
  // digits and dots.
  return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || is_ascii_digit(c); });
}

}  // namespace morva::base
