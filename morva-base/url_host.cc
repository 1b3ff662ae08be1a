// The host parser of the WHATWG URL Standard: IPv6 and IPv4 addresses, opaque hosts, and domains
// through UTS 46 (ICU) with the options the URL Standard's "domain to ASCII" fixes.
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-base/url.h"
#include "morva-base/url_internal.h"

namespace morva::base::url_internal {
namespace {

// The explicit length 17 is needed because the list starts with a NUL: built from the bare
// literal, the view would end at once and match nothing. Keep it in step with the characters when
// the list changes.
bool is_forbidden_host_code_point(unsigned char c) {
  static constexpr std::string_view kForbidden("\0\t\n\r #/:<>?@[\\]^|", 17);
  return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// Checked after percent-decoding and IDNA mapping, so a '%' seen here is a real character of the
// name, not the start of an escape.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The result is never empty, which lets callers use `back()` unchecked: "" gives one empty part
// and "a.b." gives "a", "b" and "". The parts are views into `input`, which must outlive them.
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// ---- IPv6 ----

using Ipv6Address = std::array<uint16_t, 8>;

// Reads pieces left to right into `address` and remembers in `compress` the index just after the
// "::". Pieces that follow it are stored directly behind it at first and moved to the end once
// their number is known.
Result<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  size_t piece_index = 0;
  std::optional<size_t> compress;
  size_t pointer = 0;
  // Returns an int so that the end of input stays distinct from every byte value, and lookahead
  // past the end needs no bounds check.
  auto at = [&](size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : kEof; };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return fail("IPv6 address starts with a single colon");
    pointer += 2;
    compress = ++piece_index;
  }
  while (at(pointer) != kEof) {
    // Guards every write to `address` below. A "::" takes up a piece itself, so it always stands
    // for at least one zero piece.
    if (piece_index == 8) return fail("IPv6 address has too many pieces");
    // The first colon of an inner "::" was already consumed as the separator after the previous
    // piece, so one more colon here means compression.
    if (at(pointer) == ':') {
      if (compress) return fail("IPv6 address has more than one \"::\"");
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    uint32_t value = 0;
    size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 0x10 + *hex_digit_value(static_cast<char>(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return fail("IPv6 address has an empty IPv4 part");
      pointer -= length;
      if (piece_index > 6) return fail("IPv6 address has no room for an IPv4 part");
      int numbers_seen = 0;
      while (at(pointer) != kEof) {
        std::optional<uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return fail("IPv6 address has an invalid IPv4 part");
          }
        }
        if (!is_ascii_digit(at(pointer))) return fail("IPv6 address has an invalid IPv4 part");
        while (is_ascii_digit(at(pointer))) {
          const uint32_t number = at(pointer) - '0';
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // A lone "0" is accepted, but any digit after it is not, so "01" fails.
            return fail("IPv6 address has an IPv4 part with a leading zero");
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          // Testing after each digit also keeps the number from growing beyond 2559, however long
          // the digit run is.
          if (*ipv4_piece > 255) return fail("IPv6 address has an IPv4 part above 255");
          ++pointer;
        }
        // Two numbers share a piece, high byte first: 192 then 168 gives 0xC0 * 0x100 + 0xA8 =
        // 0xC0A8. The index moves on only after the second and the fourth number.
        address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return fail("IPv6 address has an IPv4 part with too few numbers");
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // "1:" fails here, while "1::" passes, because its second colon is left for the next round.
      if (at(pointer) == kEof) return fail("IPv6 address ends with a single colon");
    } else if (at(pointer) != kEof) {
      return fail("IPv6 address has an invalid code point");
    }
    address[piece_index] = static_cast<uint16_t>(value);
    ++piece_index;
  }
  // Moves the pieces after "::" to the end, last one first, swapping zeros into their place. For
  // "1::2" the 2 sits at index 2, `compress` is 2 and `piece_index` is 3, so one swap exchanges
  // indexes 7 and 2. Without "::" all eight pieces must be present.
  if (compress) {
    size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return fail("IPv6 address has too few pieces");
  }
  return address;
}

// Lowercase hexadecimal pieces; the first longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::optional<size_t> compress;
  // Starting at 1 keeps a single zero piece from being compressed, and the strict comparison below
  // keeps the first of equally long runs.
  size_t best_length = 1;
  for (size_t i = 0; i < 8;) {
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // After an earlier piece one colon is already written, so a single one completes the "::":
      // 1,0,0,0,0,0,0,2 gives "1:" + ":" + "2".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      // The last digit is always written, so a zero piece outside the compressed run gives "0".
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      out += kHex[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// ---- IPv4 ----

struct Ipv4Number {
  uint64_t value = 0;  // saturates well above 2^32, which is enough to tell "too large"
  bool non_decimal = false;
};

// A prefix picks the radix: "0x10" is 16, "010" is 8, "10" is 10. A bare "0x" counts as 0, and
// "08" is no number because 8 is not an octal digit.
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  Ipv4Number result;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
    result.non_decimal = true;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
    result.non_decimal = true;
  }
  constexpr uint64_t kSaturated = uint64_t{1} << 40;
  for (const char ch : input) {
    const int c = static_cast<unsigned char>(ch);
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = *hex_digit_value(ch);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    // Clamping at every step keeps the product far inside 64 bits for any number of digits.
    result.value = std::min(result.value * radix + digit, kSaturated);
  }
  return result;
}

// Whether the last label of a domain looks like a number, in which case the whole domain must be an
// IPv4 address.
bool ends_in_a_number(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  // One trailing dot is ignored, so "1.2.3.4." still counts as ending in a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Digits alone are enough, even where the number parser refuses them: "a.09" is sent to the IPv4
  // parser and rejected there instead of passing as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // This limit also keeps the shifts below non-negative.
  if (parts.size() > 4) return fail("IPv4 address has more than four parts");
  std::vector<uint64_t> numbers;
  for (const std::string_view part : parts) {
    const std::optional<Ipv4Number> number = parse_ipv4_number(part);
    if (!number) return fail("IPv4 address has a non-numeric part");
    numbers.push_back(number->value);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail("IPv4 address has a part above 255");
  }
  // The last number fills every byte the earlier parts left.
  if (numbers.back() >= uint64_t{1} << (8 * (5 - numbers.size()))) return fail("IPv4 address is out of range");
  uint64_t ipv4 = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));

  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((ipv4 >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

// ---- opaque hosts and domains ----

Result<std::string> parse_opaque_host(std::string_view input) {
  // The check runs on the raw bytes, before encoding can rewrite them. '%' is not forbidden here,
  // so existing escapes are let through, and an empty host is accepted.
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c)))
      return fail("host contains a forbidden code point");
  }
  std::string out;
  percent_encode(out, input, EncodeSet::C0Control);
  return out;
}

// The processor is opened on first use, shared by all callers and kept for the life of the
// process.
const UIDNA* uts46() {
  // CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength are off, as the URL Standard asks for hosts
  // that are not checked strictly; ICU has no switch for CheckHyphens, so its hyphen errors are ignored.
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* created = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    if (U_FAILURE(status) || created == nullptr) invariant_failed("ICU could not open its UTS 46 processor");
    return created;
  }();
  return idna;
}

// ICU reports empty labels and excess lengths without being asked, so these bits are masked out
// too. Names such as "a..b" pass, as they do on the plain ASCII path.
constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

Result<std::string> uts46_to_ascii(const std::string& domain) {
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uidna_nameToASCII_UTF8(uts46(), domain.data(), static_cast<int32_t>(domain.size()),
                                                  out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      // On overflow ICU returns the length it needs, so the second attempt has exactly enough
      // room.
      out.assign(static_cast<size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return fail("IDNA processing failed");
    // Invalid names are reported in `info.errors` while `status` still says success, so both must
    // be checked.
    if ((info.errors & ~kIgnoredIdnaErrors) != 0) return fail("domain is not valid under IDNA");
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return fail("IDNA processing failed");
}

// The URL Standard's "domain to ASCII" with beStrict false.
Result<std::string> domain_to_ascii(const std::string& domain) {
  bool plain_ascii = true;
  for (const char c : domain) plain_ascii = plain_ascii && static_cast<unsigned char>(c) < 0x80;
  if (plain_ascii) {
    // Labels starting with "xn--" are ASCII but hold encoded text that has to be validated, so
    // they take the ICU path.
    for (const std::string_view label : split_on_dots(domain)) plain_ascii = plain_ascii && !starts_with_xn(label);
  }
  std::string result;
  if (plain_ascii) {
    // For ASCII without Punycode labels, UTS 46 processing is exactly ASCII lowercasing.
    result = ascii_lowercase(domain);
  } else {
    Result<std::string> processed = uts46_to_ascii(domain);
    if (!processed) return processed;
    result = std::move(*processed);
  }
  // Mapping can remove every character, for example from a name made only of soft hyphens, and the
  // empty-label error is ignored above.
  if (result.empty()) return fail("domain is empty");
  // This must follow the mapping, which can create forbidden characters: U+2100 becomes "a/c".
  for (const char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return fail("domain contains a forbidden code point");
    }
  }
  return result;
}

}  // namespace

// Brackets are tested first, so IPv6 addresses are handled alike for opaque and other hosts.
Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return fail("IPv6 address is not closed with \"]\"");
    Result<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(std::move(address.error()));
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);

  const std::string domain = utf8_with_replacement(percent_decode(input));
  Result<std::string> ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return ascii_domain;
  // The test uses the mapped name, so escaped or full-width digits are recognised too. Once it
  // holds there is no way back to a domain: "example.1" is an error.
  if (ends_in_a_number(*ascii_domain)) return parse_ipv4(*ascii_domain);
  return ascii_domain;
}

}  // namespace morva::base::url_internal
