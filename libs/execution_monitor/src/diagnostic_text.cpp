#include "diagnostic_text.hpp"

#include <exception>
#include <string>

#include <tarvik/exception/error_info.hpp>

#include "type_name.hpp"

namespace tarvik::detail {
namespace {

constexpr char unknown_site_line[] = "Throw location unknown (consider using TARVIK_THROW_EXCEPTION)\n";

void append_throw_site(std::string& text, tarvik::exception const& x) {
    char const* const file = x.throw_file();
    char const* const function = x.throw_function();
    int const line = x.throw_line();
    if (file != nullptr) {
        text += file;
        if (line != -1) {
            text += '(';
            text += std::to_string(line);
            text += "): ";
        }
    } else if (line == -1 && function == nullptr) {
        text += unknown_site_line;
        return;
    }
    // Without a file the line is not shown.
    text += "Throw in function ";
    text += function != nullptr ? function : "(unknown)";
    text += '\n';
}

}  // namespace

std::string diagnostic_text(tarvik::exception const& x) {
    auto const* const standard = dynamic_cast<std::exception const*>(&x);
    char const* what = nullptr;
    if (standard != nullptr) {
        what = standard->what();
        // An exception whose what() already is the attached-values text
        // (the very same characters) is reported by that text alone.
        char const* const cached = exception_detail::info_container(x).attached_text(nullptr);
        if (what != nullptr && what == cached) return what;
    }

    std::string text;
    append_throw_site(text, x);
    text += "Dynamic exception type: ";
    text += type_name(typeid(x));
    text += '\n';
    if (standard != nullptr) {
        text += "std::exception::what: ";
        text += what != nullptr ? what : "(null)";
        text += '\n';
    }

    try {
        char const* const full = exception_detail::info_container(x).attached_text(text.c_str());
        if (full != nullptr && *full != '\0') return full;
    } catch (...) {
        // Attached values that cannot render themselves leave the base text.
    }
    return text;
}

}  // namespace tarvik::detail
