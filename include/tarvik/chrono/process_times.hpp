// tarvik/chrono/process_times.hpp
//
// `process_times<Rep>`: the (real, user, system) triple that
// process_cpu_clock reads. Arithmetic is field by field, so a
// duration<process_times<Rep>> behaves like three durations at once.
#ifndef TARVIK_CHRONO_PROCESS_TIMES_HPP
#define TARVIK_CHRONO_PROCESS_TIMES_HPP

#include <ostream>

namespace tarvik::chrono {

template <class Rep>
struct process_times {
    Rep real;
    Rep user;
    Rep system;

    // All three fields `r` (so Rep(0) is the zero reading).
    constexpr process_times(Rep r = Rep()) noexcept : real(r), user(r), system(r) {}
    constexpr process_times(Rep r, Rep u, Rep s) noexcept : real(r), user(u), system(s) {}

    constexpr process_times& operator+=(process_times const& o) noexcept {
        real += o.real;
        user += o.user;
        system += o.system;
        return *this;
    }
    constexpr process_times& operator-=(process_times const& o) noexcept {
        real -= o.real;
        user -= o.user;
        system -= o.system;
        return *this;
    }
    constexpr process_times& operator*=(Rep f) noexcept {
        real *= f;
        user *= f;
        system *= f;
        return *this;
    }
    constexpr process_times& operator/=(Rep d) noexcept {
        real /= d;
        user /= d;
        system /= d;
        return *this;
    }

    friend constexpr process_times operator+(process_times a, process_times const& b) noexcept {
        return a += b;
    }
    friend constexpr process_times operator-(process_times a, process_times const& b) noexcept {
        return a -= b;
    }
    friend constexpr process_times operator*(process_times a, Rep f) noexcept { return a *= f; }
    friend constexpr process_times operator/(process_times a, Rep d) noexcept { return a /= d; }
    constexpr process_times operator-() const noexcept { return process_times(-real, -user, -system); }

    friend constexpr bool operator==(process_times const& a, process_times const& b) noexcept {
        return a.real == b.real && a.user == b.user && a.system == b.system;
    }
    friend constexpr bool operator!=(process_times const& a, process_times const& b) noexcept {
        return !(a == b);
    }
    // Ordered when every field is ordered alike; `a < b` means each field of a
    // is below b's, so two readings of the same process compare as expected.
    friend constexpr bool operator<(process_times const& a, process_times const& b) noexcept {
        return a.real < b.real && a.user < b.user && a.system < b.system;
    }
    friend constexpr bool operator>(process_times const& a, process_times const& b) noexcept { return b < a; }
    friend constexpr bool operator<=(process_times const& a, process_times const& b) noexcept {
        return a.real <= b.real && a.user <= b.user && a.system <= b.system;
    }
    friend constexpr bool operator>=(process_times const& a, process_times const& b) noexcept {
        return b <= a;
    }

    // Writes "{real;user;system}".
    friend std::ostream& operator<<(std::ostream& os, process_times const& t) {
        return os << '{' << t.real << ';' << t.user << ';' << t.system << '}';
    }
};

}  // namespace tarvik::chrono

#endif  // TARVIK_CHRONO_PROCESS_TIMES_HPP
