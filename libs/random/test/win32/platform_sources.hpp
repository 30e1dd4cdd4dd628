// The random sources a Windows system offers, as the device's tests expect
// them: the RSA cryptographic service providers.
#ifndef TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP
#define TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP

#include <string>

namespace platform_sources {

// Every token that opens a source.
inline const std::string installed[] = {
    "Microsoft Base Cryptographic Provider v1.0",
    "Microsoft Strong Cryptographic Provider",
    "Microsoft Enhanced Cryptographic Provider v1.0",
};

// The error of a token that names no provider (NTE_KEYSET_NOT_DEF).
inline constexpr int unknown_name_error = static_cast<int>(0x80090019u);

// Tokens that name no provider: the empty token (which the system would
// take for its default provider), near misses of the real names (the system
// ignores letter case, so no case variants), a NUL inside, and paths.
inline const std::string not_installed[] = {
    "",
    "nope",
    "Microsoft Base Cryptographic Provider v1.0 ",
    "Microsoft Base Cryptographic Provider v1.",
    std::string("Microsoft Base Cryptographic Provider v1.0\0x", 44),
    std::string("Microsoft Strong Cryptographic Provider\0", 40),
    "getrandom",
    "/dev/urandom",
    "C:\\windows\\win.ini",
};

// Errors the failure seam makes each operation report: access denied, a
// read fault and an invalid handle.
inline constexpr int acquire_error = 5;
inline constexpr int read_error = 30;
inline constexpr int release_error = 6;

}  // namespace platform_sources

#endif  // TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP
