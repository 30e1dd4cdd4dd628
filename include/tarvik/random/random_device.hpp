// tarvik/random/random_device.hpp
//
// `random_device` is a source of non-deterministic 32-bit unsigned integers,
// for seeding or direct use. It draws its bytes from a random source of the
// operating system, chosen by a token naming one of the sources below.
//
// On Linux (exact, case-sensitive match of the whole token):
//
//   "getrandom"      the kernel's getrandom(2) call (the default)
//   "/dev/urandom"   the kernel's random device file
//
// A token is a name from this table, never a path to open: any other token
// fails.
//
// On Windows the token names a cryptographic service provider, opened with
// its own type and an ephemeral context that needs no stored keys and shows
// no user interface. The default is "Microsoft Base Cryptographic Provider
// v1.0"; "Microsoft Strong Cryptographic Provider" and "Microsoft Enhanced
// Cryptographic Provider v1.0" also serve. The system itself looks the name
// up, and may accept one that differs in letter case; the empty token and a
// token with a NUL inside name no provider.
//
// Each draw asks the source for exactly 4 bytes; nothing is buffered.
//
// Every failure throws `tarvik::system::system_error` (through the throw
// wrapper, so it is also a `tarvik::exception`) carrying the operating
// system's error value (`errno` on Linux, `GetLastError()` on Windows) in
// the system category, with the text
//   "tarvik::random_device: <reason> Cryptographic Service Provider <token>"
// followed in what() by ": " and the system's message. The reasons are
// "Could not acquire CSP context" (construction), "error while reading"
// (a draw) and "Could not release CSP context" (destruction).
//
// A device is used by one thread at a time; separate devices are independent.
//
//   tarvik::random::random_device device;
//   std::uniform_int_distribution<int> die(1, 6);
//   int roll = die(device);
#ifndef TARVIK_RANDOM_RANDOM_DEVICE_HPP
#define TARVIK_RANDOM_RANDOM_DEVICE_HPP

#include <string>

#include <tarvik/random/config.hpp>

namespace tarvik::random {

// `default_token` (the platform's default source) comes with config.hpp.

struct random_device_impl;  // the open source; private to the library

class random_device {
public:
    using result_type = unsigned int;

    // Constructs a device on the default source (`default_token`). Throws
    // `system_error` when the source cannot be opened.
    TARVIK_RANDOM_DECL random_device();

    // Opens the source named `token`. Throws `system_error` with the reason
    // "Could not acquire CSP context" when no source has that name (Linux:
    // ENODEV; Windows: NTE_KEYSET_NOT_DEF) or the source cannot be opened
    // (the system's error value, such as NTE_PROV_TYPE_NO_MATCH).
    TARVIK_RANDOM_DECL explicit random_device(std::string const& token);

    // Closes the source. Throws `system_error` with the reason "Could not
    // release CSP context" if closing fails; the device's memory is freed in
    // either case. A throw while another exception unwinds ends the program,
    // as the language prescribes.
    TARVIK_RANDOM_DECL ~random_device() noexcept(false);

    random_device(random_device const&) = delete;
    random_device& operator=(random_device const&) = delete;

    // Returns the next value: 4 bytes from the source, in the memory order of
    // the integer. Throws `system_error` with the reason "error while
    // reading" when the source fails.
    TARVIK_RANDOM_DECL result_type operator()();

    // Always 10.0; never consults the source and never throws.
    TARVIK_RANDOM_DECL double entropy() const noexcept;

    // The full range of result_type, as a uniform random bit generator.
    static constexpr result_type min() noexcept { return 0; }
    static constexpr result_type max() noexcept { return ~result_type(0); }

private:
    random_device_impl* impl_;  // owned; never null in a constructed device
};

}  // namespace tarvik::random

#endif  // TARVIK_RANDOM_RANDOM_DEVICE_HPP
