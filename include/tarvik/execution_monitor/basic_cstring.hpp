// tarvik/execution_monitor/basic_cstring.hpp
//
// `basic_cstring`: a non-owning, immutable view of a character range, the
// string type of the execution monitor's interfaces. It is two pointers and
// nothing else: it never allocates, copies or frees characters, so a view is
// only as long-lived as the characters it points at.
#ifndef TARVIK_EXECUTION_MONITOR_BASIC_CSTRING_HPP
#define TARVIK_EXECUTION_MONITOR_BASIC_CSTRING_HPP

#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>

namespace tarvik::unit_test {

template <typename CharT>
class basic_cstring {
public:
    using value_type = CharT;
    using pointer = CharT*;
    using size_type = std::size_t;

    // An empty view over a static empty string: `begin()` is never null.
    basic_cstring() noexcept : begin_(empty_string()), end_(begin_) {}

    // A view of the NUL-terminated string `s`; a null `s` gives the empty view.
    // Scans for the terminator once. Never throws.
    basic_cstring(pointer s) noexcept  // NOLINT(google-explicit-constructor): C strings convert freely
        : begin_(s != nullptr ? s : empty_string()), end_(begin_ + length_of(begin_)) {}

    // A view of [first, last). Both must point into one array (or both be null,
    // which gives the empty view).
    basic_cstring(pointer first, pointer last) noexcept
        : begin_(first != nullptr ? first : empty_string()), end_(first != nullptr ? last : begin_) {}

    // The range [begin(), end()) and its length; begin() is never null.
    pointer begin() const noexcept { return begin_; }
    pointer end() const noexcept { return end_; }
    size_type size() const noexcept { return static_cast<size_type>(end_ - begin_); }
    // True when the view holds no characters.
    bool is_empty() const noexcept { return begin_ == end_; }
    bool empty() const noexcept { return is_empty(); }

    // A copy of the characters, for callers that must outlive the viewed
    // storage. May throw std::bad_alloc.
    std::basic_string<std::remove_const_t<CharT>> str() const { return {begin_, end_}; }

    // Equal when both views hold the same characters (case-sensitive).
    friend bool operator==(basic_cstring a, basic_cstring b) noexcept {
        if (a.size() != b.size()) return false;
        for (size_type i = 0; i < a.size(); ++i) {
            if (a.begin_[i] != b.begin_[i]) return false;
        }
        return true;
    }
    friend bool operator!=(basic_cstring a, basic_cstring b) noexcept { return !(a == b); }
    // A null C string compares as the empty view.
    friend bool operator==(basic_cstring a, pointer s) noexcept { return a == basic_cstring(s); }
    friend bool operator==(pointer s, basic_cstring a) noexcept { return a == basic_cstring(s); }
    friend bool operator!=(basic_cstring a, pointer s) noexcept { return !(a == s); }
    friend bool operator!=(pointer s, basic_cstring a) noexcept { return !(a == s); }

    // Writes the characters of the range (no terminator needed).
    template <typename Traits>
    friend std::basic_ostream<std::remove_const_t<CharT>, Traits>& operator<<(
        std::basic_ostream<std::remove_const_t<CharT>, Traits>& os, basic_cstring s) {
        return os.write(s.begin_, static_cast<std::streamsize>(s.size()));
    }

private:
    static pointer empty_string() noexcept {
        static CharT nothing[1] = {CharT()};
        return nothing;
    }
    static size_type length_of(pointer s) noexcept {
        size_type n = 0;
        while (s[n] != CharT()) ++n;
        return n;
    }

    pointer begin_;  // first character; never null
    pointer end_;    // one past the last character
};

using const_string = basic_cstring<char const>;

}  // namespace tarvik::unit_test

#endif  // TARVIK_EXECUTION_MONITOR_BASIC_CSTRING_HPP
