// tarvik/stacktrace/detail/resolved_frames.hpp
//
// Captured code addresses turned into the frames a reader expects: each
// return address looked up at its call instruction, and every call that the
// compiler inlined at that place listed as a frame of its own. Both
// stack-trace libraries export `resolve_frames` (the null library answers
// empty); `tarvik::stacktrace::stacktrace` is built on it.
#ifndef TARVIK_STACKTRACE_DETAIL_RESOLVED_FRAMES_HPP
#define TARVIK_STACKTRACE_DETAIL_RESOLVED_FRAMES_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <tarvik/stacktrace/config.hpp>

namespace tarvik::stacktrace::detail {

// One function activation as a reader sees it. Several of them share one
// captured address when calls were inlined there.
struct resolved_frame {
    const void* address = nullptr;  // the captured address (a return address, or a fault's own)
    // 0 for the function that owns the machine code at `address`; 1 for a call
    // inlined into it, 2 for a call inlined into that one, and so on.
    std::size_t inline_depth = 0;
    std::string name;             // demangled function name; empty when unknown
    std::string source_file;      // empty when unknown
    std::size_t source_line = 0;  // 0 when unknown
    std::string module;           // file name of the object holding the code; empty when unknown
};

// resolve_frames(addresses, count, innermost_is_exact)
//
// Returns the frames of `count` captured addresses, innermost first. A
// return address points after its call, to the next statement's code: it is
// looked up one byte earlier, on the call instruction, so a frame shows the
// line of the call (as `addr2line` does when given that address). With
// `innermost_is_exact`, addresses[0] is the address of an instruction that
// was executing (a fault's), looked up as it is. Calls inlined at an address
// come before the function they were inlined into, each with the line of
// the next call (or, innermost, of the address); a platform whose symbol
// service cannot see inlined calls lists one frame per address. Null
// addresses give empty frames.
//
// Opens one symbol session for all addresses. Throws only std::bad_alloc.
// Thread-safe. The null library returns an empty vector.
TARVIK_STACKTRACE_DECL std::vector<resolved_frame> resolve_frames(const void* const* addresses,
                                                                  std::size_t count, bool innermost_is_exact);

// Appends the text of one frame: the name (or the address, "0x" and every
// hexadecimal digit of a pointer, upper case), then " at <file>:<line>" when
// both are known, else " in <module>" when the object is known.
inline void append_frame_text(std::string& out, const resolved_frame& f) {
    if (f.name.empty()) {
        char hex[2 + 2 * sizeof(void*) + 1];
        std::snprintf(hex, sizeof hex, "0x%0*jX", static_cast<int>(2 * sizeof(void*)),
                      static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(f.address)));
        out += hex;
    } else {
        out += f.name;
    }
    if (!f.source_file.empty() && f.source_line != 0) {
        out += " at ";
        out += f.source_file;
        out += ':';
        out += std::to_string(f.source_line);
    } else if (!f.module.empty()) {
        out += " in ";
        out += f.module;
    }
}

// Appends the numbered text of frames, one line each: "<index># <frame>\n",
// indices below 10 after one blank so that they align with two digits.
inline void append_trace_text(std::string& out, const resolved_frame* frames, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i < 10) out += ' ';
        out += std::to_string(i);
        out += "# ";
        append_frame_text(out, frames[i]);
        out += '\n';
    }
}

}  // namespace tarvik::stacktrace::detail

// tarvik_stacktrace_render_frames(addresses, count, innermost_is_exact, out, capacity)
//
// The numbered text of `resolve_frames` for `count` addresses, written into
// `out` (at most `capacity` - 1 characters, cut where it does not fit, then a
// NUL). Returns the number of characters written, without the NUL; 0 when
// nothing is known (always, in the null library) or `capacity` is 0.
//
// A plain C entry so that code which does not link a stack-trace library can
// still look it up by name in the running process and use whichever one the
// program linked. Never throws (a failure to allocate gives 0); thread-safe.
extern "C" TARVIK_STACKTRACE_DECL std::size_t tarvik_stacktrace_render_frames(const void* const* addresses,
                                                                              std::size_t count,
                                                                              int innermost_is_exact,
                                                                              char* out,
                                                                              std::size_t capacity) noexcept;

#endif  // TARVIK_STACKTRACE_DETAIL_RESOLVED_FRAMES_HPP
