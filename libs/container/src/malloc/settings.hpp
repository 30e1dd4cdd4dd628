// The settings a whole program gives the preloaded allocator through one
// environment variable, TARVIK_MALLOC: comma-separated name=value items,
// such as
//
//   TARVIK_MALLOC=direct_threshold=1m,rising=1,stats=1
//
// A size is decimal digits with an optional k, m or g (binary units), at
// most 2147483647 bytes, or the word max (all ones: "never"). The switches
// (rising, thread_caches, stats) take 0 or 1. Empty items are skipped.
// Nothing here touches the allocator: the caller applies what it is given.
#ifndef TARVIK_CONTAINER_SRC_MALLOC_SETTINGS_HPP
#define TARVIK_CONTAINER_SRC_MALLOC_SETTINGS_HPP

#include <string_view>

namespace tarvik::container::malloc_settings {

// What each name sets: one of the allocator's option_* parameters, or the
// statistics report at exit.
enum class target { parameter, stats_at_exit };

struct setting {
    std::string_view item;  // the whole "name=value" text, for messages
    target what;
    int parameter;  // the option_* number, for target::parameter
    int value;      // -1 for max; 0 or 1 for a switch
};

// The first malformed item and what is wrong with it; `reason` is null when
// every item is well-formed.
struct problem {
    std::string_view item;
    const char* reason = nullptr;
    explicit operator bool() const noexcept { return reason != nullptr; }
};

using apply_function = void (*)(void* context, const setting& s);

// read(text, apply, context)
//
// Checks every item of `text` first; when all are well-formed, calls
// `apply` for each in order (a null `apply` only checks) and returns an
// empty problem. Otherwise returns the first problem and calls nothing, so
// a malformed variable changes nothing. Allocates nothing; never throws.
problem read(std::string_view text, apply_function apply, void* context) noexcept;

}  // namespace tarvik::container::malloc_settings

#endif
