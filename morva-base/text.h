// Small helpers for bytes that must be text: UTF-8 validity and reading a whole file.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/error.h"

namespace morva::base {

// Strict UTF-8: no overlong forms, no UTF-16 surrogates, nothing beyond U+10FFFF, no truncated sequences.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// The whole file's bytes. The failure's message is the operating system's description of the error
// (a folder fails with "Is a directory"); callers put their own context around it.
[[nodiscard]] Result<std::string> read_file_bytes(const std::string& path);

}  // namespace morva::base
