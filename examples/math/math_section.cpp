// The C99 math libraries: special functions that report through errno, in
// the three widths.
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <string>

#include <tarvik/math/c99.hpp>

#include "showcase_section.hpp"

namespace {

// errno after a call, as its symbolic name ("-" when the call reported nothing).
std::string errno_text(int e) {
    // Zero means the call left errno untouched; EDOM and ERANGE show by name, anything else by its
    // message.
    if (e == 0) return "-";
    if (e == EDOM) return "EDOM";
    if (e == ERANGE) return "ERANGE";
    return std::strerror(e);
}

template <class F>
void show(std::ostream& out, const char* call, F f) {
    // Cleared first, so a nonzero value afterwards can only come from the call.
    errno = 0;
    const auto value = f();
    // Read at once, before the output below can change errno.
    const int e = errno;
    // Seventeen significant digits are enough to print any double exactly enough to read it back.
    out << "  " << std::left << std::setw(46) << call << " = " << std::setw(24) << std::setprecision(17)
        << value << " errno " << errno_text(e) << "\n";
}

}  // namespace

SHOWCASE_SECTION(30, "C99 math functions") {
    show(out, "tarvik_tgamma(-3.0)", [] { return tarvik_tgamma(-3.0); });
    show(out, "tarvik_tgamma(4.5)", [] { return tarvik_tgamma(4.5); });
    show(out, "tarvik_tgammaf(36.0f)", [] { return tarvik_tgammaf(36.0f); });
    show(out, "tarvik_erf(0.5)", [] { return tarvik_erf(0.5); });
    show(out, "tarvik_erfc(27.0)", [] { return tarvik_erfc(27.0); });
    show(out, "tarvik_lgamma(1e300)", [] { return tarvik_lgamma(1e300); });
    show(out, "tarvik_nextafter(1.0, 2.0)", [] { return tarvik_nextafter(1.0, 2.0); });
    // The largest finite double, so the next value towards infinity is infinity itself.
    show(out, "tarvik_nextafter(1.7976931348623157e308, inf)",
         [] { return tarvik_nextafter(1.7976931348623157e308, __builtin_inf()); });
    show(out, "tarvik_tgammal(1000.5L)", [] { return tarvik_tgammal(1000.5L); });
    show(out, "tarvik_erfcl(106.6L)", [] { return tarvik_erfcl(106.6L); });
    show(out, "tarvik_roundl(1763.49999999999995426L)",
         [] { return tarvik_roundl(1763.49999999999995426L); });
    // 5e-324 is the smallest positive subnormal double.
    out << "  tr1::fpclassify(5e-324) == FP_SUBNORMAL: " << std::boolalpha
        << (tarvik::math::tr1::fpclassify(5e-324) == FP_SUBNORMAL) << "\n";
}
