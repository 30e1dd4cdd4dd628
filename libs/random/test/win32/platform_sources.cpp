// The random sources a Windows system offers: the RSA cryptographic service
// providers.
#include "../platform_sources.hpp"

namespace platform_sources {

const std::vector<std::string> installed = {
    "Microsoft Base Cryptographic Provider v1.0",
    "Microsoft Strong Cryptographic Provider",
    "Microsoft Enhanced Cryptographic Provider v1.0",
};

// NTE_KEYSET_NOT_DEF.
const int unknown_name_error = static_cast<int>(0x80090019u);

// The empty token (which the system would take for its default provider),
// near misses of the real names (the system ignores letter case, so no case
// variants), a NUL inside, and paths.
const std::vector<std::string> not_installed = {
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

// Access denied, a read fault and an invalid handle.
const int acquire_error = 5;
const int read_error = 30;
const int release_error = 6;

}  // namespace platform_sources
