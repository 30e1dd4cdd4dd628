// tarvik/random/detail/win32/default_source.hpp: the default token of the
// random device on Windows.
#ifndef TARVIK_RANDOM_DETAIL_WIN32_DEFAULT_SOURCE_HPP
#define TARVIK_RANDOM_DETAIL_WIN32_DEFAULT_SOURCE_HPP

namespace tarvik::random {

// The token of the default source: the system's basic cryptographic service
// provider.
inline constexpr char default_token[] = "Microsoft Base Cryptographic Provider v1.0";

}  // namespace tarvik::random

#endif  // TARVIK_RANDOM_DETAIL_WIN32_DEFAULT_SOURCE_HPP
