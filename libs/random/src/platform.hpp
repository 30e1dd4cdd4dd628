// The platform contract of the random device: a list of random sources with
// their names and types, and open, fill and close operations that can fail.
// The device logic includes only this header; posix/ implements it for Linux
// (the kernel's generator), win32/ for Windows (the cryptographic service
// providers).
//
// Every operation returns 0 or the platform's error value (errno on POSIX,
// GetLastError on Windows), taken right after the failing call, and never
// throws.
#ifndef TARVIK_LIBS_RANDOM_SRC_PLATFORM_HPP
#define TARVIK_LIBS_RANDOM_SRC_PLATFORM_HPP

#include <cstddef>
#include <cstdint>

namespace tarvik::random::platform {

// An open source: an unsigned machine word, meaningful only to this layer.
using provider_handle = std::uintptr_t;

// The platform's error values for the outcomes the device logic tells apart
// (each layer defines them):
// enumerate_provider for an index past the last source;
extern const int no_more_providers;
// enumerate_provider for a name longer than the buffer;
extern const int name_too_long;
// acquire_provider for a name that no source has;
extern const int unknown_provider;
// acquire_provider for a type that is not the named source's.
extern const int wrong_provider_type;

// Describes the source at `index` (0, 1, 2, ...): copies its name with a NUL
// into `name` (capacity `*name_capacity` bytes) and stores its type. Returns
// no_more_providers past the last source, and name_too_long (with the needed
// capacity in `*name_capacity`) when the name does not fit. Other failures
// leave the index to be skipped.
int enumerate_provider(std::size_t index, char* name, std::size_t* name_capacity,
                       std::uint32_t* type) noexcept;

// Opens the source whose name is the `name_length` bytes at `name` (as the
// platform compares names: Windows ignores letter case; the empty name and a
// name with a NUL inside name no source) and whose type is `type`. Returns
// unknown_provider for an unknown name, wrong_provider_type for a type that
// is not the source's, or the error of opening it.
int acquire_provider(const char* name, std::size_t name_length, std::uint32_t type,
                     provider_handle* handle) noexcept;

// Fills `size` bytes at `buffer` with random data from an open source.
int read_random(provider_handle handle, void* buffer, std::size_t size) noexcept;

// Closes an open source. The handle is gone afterwards, also on failure.
int release_provider(provider_handle handle) noexcept;

// The operations a test can make fail (failure_seam.hpp).
enum class operation { acquire, read, release };

#if defined(TARVIK_RANDOM_FAILURE_SEAM)
// Test seam: the next call of `op` fails with `error` (release still closes).
void fail_next(operation op, int error) noexcept;
#endif

}  // namespace tarvik::random::platform

#endif  // TARVIK_LIBS_RANDOM_SRC_PLATFORM_HPP
