// tarvik/random/detail/posix/default_source.hpp: the default token of the
// random device on POSIX systems.
#ifndef TARVIK_RANDOM_DETAIL_POSIX_DEFAULT_SOURCE_HPP
#define TARVIK_RANDOM_DETAIL_POSIX_DEFAULT_SOURCE_HPP

namespace tarvik::random {

// The token of the default source: the kernel's getrandom(2) call.
inline constexpr char default_token[] = "getrandom";

}  // namespace tarvik::random

#endif  // TARVIK_RANDOM_DETAIL_POSIX_DEFAULT_SOURCE_HPP
