// Reading settings from the process environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morva::base {

// Removes leading and trailing ASCII white space.
[[nodiscard]] std::string_view trim_ascii(std::string_view text);

// The variable's value with surrounding white space trimmed; unset and empty (after trimming) both give nothing.
[[nodiscard]] std::optional<std::string> env_trimmed(const char* name);

// The variable's raw value, untrimmed; an empty value is returned as an empty string (present).
[[nodiscard]] std::optional<std::string> env_raw(const char* name);

// True when the variable is present at all, with any value including the empty one.
[[nodiscard]] bool env_present(const char* name);

// Sets a variable for this process; stops the program when the system refuses.
void env_set(const char* name, const std::string& value);

// Removes a variable from this process's environment.
void env_unset(const char* name);

}  // namespace morva::base
