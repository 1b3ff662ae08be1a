// Test support: whether the program was built with AddressSanitizer, for the few tests whose waits or memory figures
// its checks and its quarantine of freed memory change. The figures themselves stay as they are in the normal build.
#pragma once

namespace morva::base::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

// How many times longer work may take before a test stops waiting for it: the sanitizers' checks slow decoding and
// script runs several times over, on a machine that runs other tests beside them.
inline constexpr int kSanitizerSlowdown = kAddressSanitized ? 3 : 1;

}  // namespace morva::base::testing
