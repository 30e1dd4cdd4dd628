// The random sources a Linux system offers.
#include "../platform_sources.hpp"

#include <cerrno>

namespace platform_sources {

// Listed in the same order as the Linux layer's table, so index 1 is the device-file source that
// SeparateDevicesAreIndependent pairs with the default.
const std::vector<std::string> installed = {"getrandom", "/dev/urandom"};

// The value the Linux layer returns as unknown_provider.
const int unknown_name_error = ENODEV;

// Names are compared byte for byte over their full length, so case changes, a trailing space and
// the 11-byte string with a NUL inside all miss.
const std::vector<std::string> not_installed = {"nope",
                                                "",
                                                "GetRandom",
                                                "GETRANDOM",
                                                "/DEV/URANDOM",
                                                "getrandom ",
                                                std::string("getrandom\0x", 11),
                                                "/dev/random",
                                                "/dev/zero",
                                                "/etc/passwd",
                                                "Microsoft Base Cryptographic Provider v1.0"};

// Distinct errno values, so each check can tell which operation's error was carried through.
const int acquire_error = EACCES;
const int read_error = EIO;
const int release_error = EBADF;

}  // namespace platform_sources
