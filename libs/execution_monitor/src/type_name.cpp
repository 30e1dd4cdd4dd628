/*
 * Turns run-time type names into readable text through the C++ ABI demangler.
 */
#include "type_name.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tarvik::detail {

std::string type_name(std::type_info const& type) {
    char const* raw = type.name();
    int status = 0;
    // The demangler's buffer comes from malloc, so std::free releases it.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                     std::free);
    // A nonzero status means the name could not be demangled.
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(raw);
}

}  // namespace tarvik::detail
