#pragma once
// How many times slower a sanitizer build runs the same code; the few time limits that tests
// keep (a stop that must end a thread soon) scale by it.

namespace halcyra::test_support {

inline constexpr int SANITIZER_SLOWDOWN =
#if defined(__SANITIZE_THREAD__)
    5;
#elif defined(__SANITIZE_ADDRESS__)
    2;
#else
    1;
#endif

}  // namespace halcyra::test_support
