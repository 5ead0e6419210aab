// Which sanitizer the tests were built with, as gcc and clang each say it:
// QUORL_UNDER_ASAN and QUORL_UNDER_TSAN are defined as 1 under
// AddressSanitizer and ThreadSanitizer.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUORL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORL_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUORL_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORL_UNDER_TSAN 1
#endif
#endif
