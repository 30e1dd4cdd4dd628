// The platform contract of the random device: a list of random sources with
// their names and types, and open, fill and close operations that can fail.
// The device logic includes only this header; posix/ implements it for Linux.
//
// Every operation returns 0 or an errno value and never throws.
#ifndef TARVIK_LIBS_RANDOM_SRC_PLATFORM_HPP
#define TARVIK_LIBS_RANDOM_SRC_PLATFORM_HPP

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tarvik::random::platform {

// An open source: an unsigned machine word, meaningful only to this layer.
using provider_handle = std::uintptr_t;

// Returned by enumerate_provider for an index past the last source.
inline constexpr int no_more_providers = ENOENT;
// Returned by acquire_provider for a name that no source has.
inline constexpr int unknown_provider = ENODEV;

// Describes the source at `index` (0, 1, 2, ...): copies its name with a NUL
// into `name` (capacity `*name_capacity` bytes) and stores its type. Returns
// no_more_providers past the last source, and ENAMETOOLONG (with the needed
// capacity in `*name_capacity`) when the name does not fit.
int enumerate_provider(std::size_t index, char* name, std::size_t* name_capacity,
                       std::uint32_t* type) noexcept;

// Opens the source whose name is exactly the `name_length` bytes at `name`
// and whose type is `type`. Returns unknown_provider for an unknown name,
// EINVAL for a type that is not the source's, or the errno of opening it.
int acquire_provider(const char* name, std::size_t name_length, std::uint32_t type,
                     provider_handle* handle) noexcept;

// Fills `size` bytes at `buffer` with random data from an open source.
int read_random(provider_handle handle, void* buffer, std::size_t size) noexcept;

// Closes an open source. The handle is gone afterwards, also on failure.
int release_provider(provider_handle handle) noexcept;

#if defined(TARVIK_RANDOM_FAILURE_SEAM)
// Test seam: the next call of `op` fails with `error` (release still closes).
enum class operation { acquire, read, release };
void fail_next(operation op, int error) noexcept;
#endif

}  // namespace tarvik::random::platform

#endif  // TARVIK_LIBS_RANDOM_SRC_PLATFORM_HPP
