// Reading small text files (index pages, manifests) with the system error kept as text.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zuno::shell {

// Whether the bytes are well-formed UTF-8.
[[nodiscard]] bool is_utf8(std::string_view bytes);

// The file's contents as UTF-8 text, or the reason it could not be read (the system error, or
// "stream did not contain valid UTF-8").
[[nodiscard]] std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

}  // namespace zuno::shell
