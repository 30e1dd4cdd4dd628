/*
 * Turns the comma-separated name=value text into settings, matching each name against a fixed
 * table that gives what it sets and whether its value is a size or a switch. read runs walk twice
 * over the same text: first with no callback, only to check every item, then with the caller's
 * callback. apply therefore sees nothing unless every item parses. read_item splits an item at its
 * first '=', finds the table entry and hands the value to read_size or read_switch. Each reader
 * returns null on success or a reason string that ends up in the returned problem.
 */
#include "settings.hpp"

#include <tarvik/container/heap/parameters.hpp>

#include <climits>
#include <cstdint>

namespace tarvik::container::malloc_settings {

namespace {

enum class kind { size, on_off };

struct name_entry {
    std::string_view name;
    target what;
    int parameter;
    kind value_kind;
};

// Names must match exactly, case included. The value kind picks which reader checks the text after
// '='.
constexpr name_entry names[] = {
    {"trim_threshold", target::parameter, option_trim_threshold, kind::size},
    {"granularity", target::parameter, option_granularity, kind::size},
    {"direct_threshold", target::parameter, option_direct_threshold, kind::size},
    {"rising", target::parameter, option_rising_direct_threshold, kind::on_off},
    {"medium_cache", target::parameter, option_medium_cache_bytes, kind::size},
    {"thread_caches", target::parameter, option_thread_caches, kind::on_off},
    {"stats", target::stats_at_exit, 0, kind::on_off},
};

constexpr const char* not_a_size = "not a size (decimal digits with an optional k, m or g, or max)";
constexpr const char* too_large = "too large (at most 2147483647 bytes, or max)";

// A size: digits, then at most one unit letter; "max" is all ones (-1).
// Null on success, else the reason.
const char* read_size(std::string_view text, int& value) noexcept {
    if (text == "max") {
        value = -1;
        return nullptr;
    }
    std::uint64_t unit = 1;
    // A unit letter is recognised only as the last character. An empty text reads as '\0' and so
    // gets unit 1.
    switch (text.empty() ? '\0' : text.back()) {
        case 'k':
        case 'K':
            unit = std::uint64_t{1} << 10;
            break;
        case 'm':
        case 'M':
            unit = std::uint64_t{1} << 20;
            break;
        case 'g':
        case 'G':
            unit = std::uint64_t{1} << 30;
            break;
        default:
            break;
    }
    // For "64k", unit is 1024 and the digits "64" remain, so number becomes 64 * 1024 = 65536.
    if (unit != 1) text.remove_suffix(1);
    if (text.empty()) return not_a_size;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return not_a_size;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps number at most INT_MAX. The product with a unit of at
        // most 2^30 therefore stays far below 2^64.
        if (number > INT_MAX) return too_large;  // also keeps the product below in range
    }
    number *= unit;
    // "1g" gives 1073741824 and passes; "3g" gives 3221225472, which is above INT_MAX and so too
    // large.
    if (number > INT_MAX) return too_large;
    value = static_cast<int>(number);
    return nullptr;
}

const char* read_switch(std::string_view text, int& value) noexcept {
    if (text != "0" && text != "1") return "expects 0 or 1";
    value = text == "1" ? 1 : 0;
    return nullptr;
}

// One item into `out`; null on success, else the reason.
const char* read_item(std::string_view item, setting& out) noexcept {
    // Only the first '=' splits. In "a=b=c" the value is "b=c", which then fails its reader.
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) return "expected name=value";
    const std::string_view name = item.substr(0, equals);
    const std::string_view value = item.substr(equals + 1);
    for (const name_entry& entry : names) {
        if (entry.name != name) continue;
        if (value.empty()) return "no value after =";
        // The item text is recorded before the value is read. The readers write out.value only on
        // success.
        out = {item, entry.what, entry.parameter, 0};
        return entry.value_kind == kind::size ? read_size(value, out.value) : read_switch(value, out.value);
    }
    return "unknown setting (known: trim_threshold, granularity, direct_threshold, rising, medium_cache, "
           "thread_caches, stats)";
}

// Walks the items; stops at the first problem. Calls `apply` (when not
// null) for each item read.
problem walk(std::string_view text, apply_function apply, void* context) noexcept {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // A trailing comma or ",," yields empty items, which the next line skips.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (item.empty()) continue;
        setting s{};
        // The problem's item views the caller's text, so it stays valid only as long as that text
        // does.
        if (const char* reason = read_item(item, s)) return {item, reason};
        if (apply != nullptr) apply(context, s);
    }
    return {};
}

}  // namespace

problem read(std::string_view text, apply_function apply, void* context) noexcept {
    if (const problem p = walk(text, nullptr, nullptr)) return p;
    return walk(text, apply, context);
}

}  // namespace tarvik::container::malloc_settings
