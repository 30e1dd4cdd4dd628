// The raw frames' queries and texts: each exported call opens its own
// attachment and closes it before returning. A raw frame is looked up at the
// address it holds, as it is, and its text is made as a trace frame's.
#include <tarvik/stacktrace/frame.hpp>
#include <tarvik/stacktrace/stacktrace.hpp>

#include "engine_attachment.hpp"

namespace tarvik::stacktrace {
namespace detail {
namespace {

// Room reserved per rendered line, so that typical traces never regrow.
constexpr std::size_t reserved_chars_per_frame = 64;

// What the symbols tell of `address` itself; the attachment must be ready.
stacktrace::frame looked_up(const engine_attachment& attachment, const void* address) {
    std::string name;
    std::string module;
    platform::lookup_symbol(attachment.session(), address, &name, &module);
    std::string file;
    std::size_t line = 0;
    platform::lookup_source(attachment.session(), address, &file, &line);
    return frame_access::make(address, 0, std::move(name), std::move(file), line, std::move(module));
}

}  // namespace

std::string to_string(const frame* frames, std::size_t count) {
    std::string text;
    const engine_attachment attachment;
    if (!attachment.ready()) return text;
    text.reserve(reserved_chars_per_frame * count);
    for (std::size_t i = 0; i < count; ++i)
        append_trace_line(text, i, looked_up(attachment, frames[i].address));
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
    if (attachment.ready()) detail::append_frame_text(text, detail::looked_up(attachment, f.address));
    return text;
}

}  // namespace tarvik::stacktrace
