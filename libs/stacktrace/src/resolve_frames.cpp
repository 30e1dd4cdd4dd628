// Captured addresses turned into the frames a reader expects, through one
// symbol session for the whole trace.
#include <tarvik/stacktrace/stacktrace.hpp>

#include <cstdint>
#include <cstring>
#include <new>

#include "engine_attachment.hpp"

namespace tarvik::stacktrace::detail {
namespace {

// A return address is the instruction after its call, which may already
// belong to the next line or even the next function (a call that never
// returns ends its function). One byte back lies inside the call instruction.
const void* call_instruction_of(const void* return_address) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(return_address) - 1);
}

void append_frames_at(std::vector<stacktrace::frame>& out, const engine_attachment& attachment,
                      const void* address, const void* lookup_address) {
    std::string name;
    std::string module;
    platform::lookup_symbol(attachment.session(), lookup_address, &name, &module);

    std::vector<platform::source_scope> scopes;
    if (!platform::lookup_inline_scopes(attachment.session(), lookup_address, scopes)) {
        std::string file;
        std::size_t line = 0;
        platform::lookup_source(attachment.session(), lookup_address, &file, &line);
        out.push_back(
            frame_access::make(address, 0, std::move(name), std::move(file), line, std::move(module)));
        return;
    }
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        const std::size_t inline_depth = scopes.size() - 1 - i;
        // The owning function keeps the symbol table's name, as the raw frame
        // queries give it; inlined calls are known only to the debug data.
        const bool owns_the_code = inline_depth == 0;
        std::string frame_name = owns_the_code && !name.empty() ? name : std::move(scopes[i].name);
        out.push_back(frame_access::make(address, inline_depth, std::move(frame_name),
                                         std::move(scopes[i].file), scopes[i].line, module));
    }
}

}  // namespace

std::vector<stacktrace::frame> resolve_frames(const void* const* addresses, std::size_t count,
                                              bool innermost_is_exact) {
    std::vector<stacktrace::frame> frames;
    if (count == 0) return frames;
    const engine_attachment attachment;
    if (!attachment.ready()) return frames;
    frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const void* address = addresses[i];
        if (address == nullptr) {
            frames.emplace_back();
            continue;
        }
        const bool exact = i == 0 && innermost_is_exact;
        append_frames_at(frames, attachment, address, exact ? address : call_instruction_of(address));
    }
    return frames;
}

}  // namespace tarvik::stacktrace::detail

std::size_t tarvik_stacktrace_render_frames(const void* const* addresses, std::size_t count,
                                            int innermost_is_exact, char* out,
                                            std::size_t capacity) noexcept {
    if (capacity == 0) return 0;
    out[0] = '\0';
    try {
        const std::string text =
            tarvik::stacktrace::stacktrace::from_addresses(addresses, count, innermost_is_exact != 0)
                .to_string();
        const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
        return length;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
