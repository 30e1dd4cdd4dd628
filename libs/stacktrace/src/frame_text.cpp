// The texts of frames and arrays of frames, and the frame queries: each
// exported call opens its own attachment and closes it before returning.
#include <tarvik/stacktrace/frame.hpp>

#include "engine_attachment.hpp"
#include "text_format.hpp"

namespace tarvik::stacktrace {
namespace detail {
namespace {

// Room reserved per rendered line, so that typical traces never regrow.
constexpr std::size_t reserved_chars_per_frame = 64;

// Indices below this get one leading blank, so single digits align with two.
constexpr std::size_t aligned_index_limit = 10;

}  // namespace

void append_frame_text(std::string& out, const engine_attachment& attachment, const void* address) {
    if (!attachment.ready()) return;
    std::string name;
    std::string module;
    platform::lookup_symbol(attachment.session(), address, &name, &module);
    if (name.empty()) {
        out += hex_address_text(address).c_str();
    } else {
        out += name;
    }
    std::string file;
    std::size_t line = 0;
    if (platform::lookup_source(attachment.session(), address, &file, &line) && !file.empty()) {
        out += " at ";
        out += file;
        out += ':';
        out += decimal_text(line).c_str();
    } else if (!module.empty()) {
        out += " in ";
        out += module;
    }
}

std::string to_string(const frame* frames, std::size_t count) {
    std::string text;
    const engine_attachment attachment;
    if (!attachment.ready()) return text;
    text.reserve(reserved_chars_per_frame * count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < aligned_index_limit) text += ' ';
        text += decimal_text(i).c_str();
        text += "# ";
        append_frame_text(text, attachment, frames[i].address);
        text += '\n';
    }
    return text;
}

}  // namespace detail

std::string frame::name() const {
    std::string result;
    const detail::engine_attachment attachment;
    if (attachment.ready()) platform::lookup_symbol(attachment.session(), address, &result, nullptr);
    return result;
}

std::string frame::source_file() const {
    std::string file;
    std::size_t line = 0;
    const detail::engine_attachment attachment;
    if (attachment.ready()) platform::lookup_source(attachment.session(), address, &file, &line);
    return file;
}

std::size_t frame::source_line() const {
    std::size_t line = 0;
    const detail::engine_attachment attachment;
    if (attachment.ready()) platform::lookup_source(attachment.session(), address, nullptr, &line);
    return line;
}

std::string to_string(const frame& f) {
    std::string text;
    const detail::engine_attachment attachment;
    detail::append_frame_text(text, attachment, f.address);
    return text;
}

}  // namespace tarvik::stacktrace
