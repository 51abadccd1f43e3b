#pragma once
// Test support: whether the tests run under the address sanitizer, which
// keeps freed memory and takes signals of faults for its own reports, so
// that tests of memory use and of those signals step aside.

namespace sanitizer {

/// Whether the address sanitizer is built in (GCC and clang each say so their own way).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace sanitizer
