// tarvik/stacktrace/stacktrace.hpp
//
// `stacktrace` is the calling thread's stack as a reader wants to see it: a
// sequence of frames, innermost first, each naming a function, its source
// file and the line being executed there.
//
//   void report_here(std::ostream& log) {
//       log << tarvik::stacktrace::stacktrace::current();
//   }
//    0# report_here(std::ostream&) at /src/app.cpp:12
//    1# main at /src/app.cpp:30
//
// How it differs from the raw operations in `detail::` (which keep theirs):
//  - Each return address is looked up on its call instruction (one byte
//    earlier), so a frame shows the line of the call, as `addr2line` given
//    that address does; the queries of the raw `tarvik::stacktrace::frame`
//    and `detail::to_string` look up the address they are given (for a return address that can be the line
//    after the call).
//  - Calls inlined by the compiler are frames of their own: in `-O2 -g` code a
//    header function inlined into its caller shows as that function with its
//    line, followed by the caller with the line of the call. (Linux reads the
//    inline scopes of the DWARF data; on Windows the debug-help library does
//    not report them, so there each captured address is one frame.)
//  - Everything is looked up once, when the trace is made, in one symbol
//    session; the frames then hold their answers and cost nothing to read.
//    `current()` therefore costs a symbol session (milliseconds); code that
//    must capture cheaply collects raw addresses with
//    `detail::this_thread_frames::collect` and turns them into a trace later
//    with `from_addresses`.
//
// Header code over the exported functions: it works unchanged with either
// stack-trace library. With libtarvik_stacktrace_noop every trace is empty.
// Names, files and lines need the debug information of the code (-g); code
// without it shows function names from the symbol table, and code without
// symbols shows addresses.
//
// Thread-safety: traces and frames are values; const operations may run
// concurrently. Capturing is thread-safe (each thread walks its own stack).
#ifndef TARVIK_STACKTRACE_STACKTRACE_HPP
#define TARVIK_STACKTRACE_STACKTRACE_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <tarvik/stacktrace/config.hpp>
#include <tarvik/stacktrace/detail/frame_capture.hpp>
#include <tarvik/stacktrace/detail/text_format.hpp>

namespace tarvik::stacktrace {

namespace detail {
struct frame_access;
}  // namespace detail

class stacktrace {
public:
    // One function activation of a trace. Two frames are equal when they
    // stand for the same place: the same captured address and the same level
    // of inlining there. They order by address, then by that level.
    class frame {
    public:
        // An empty frame: no address, nothing known.
        frame() noexcept = default;

        // The captured code address: a return address (the instruction after
        // the call), or for the innermost frame of a fault the faulting
        // instruction. Frames inlined at one place share the address. Null for
        // an empty frame. Never throws.
        const void* address() const noexcept { return address_; }

        // True for a frame without an address. Never throws.
        bool empty() const noexcept { return address_ == nullptr; }

        // The demangled name of the function, with its parameter list where
        // the symbols give one; empty when unknown. Never throws.
        const std::string& name() const noexcept { return name_; }

        // The source file of the line being executed in this function (for
        // every frame but the innermost: the line of the call); empty when
        // unknown. Never throws.
        const std::string& source_file() const noexcept { return source_file_; }

        // That line; 0 when unknown. Never throws.
        std::size_t source_line() const noexcept { return source_line_; }

        // "<function> at <file>:<line>", "<function> in <module>",
        // "0x<address> in <module>" or "0x<address>", by what is known.
        // Throws std::bad_alloc.
        std::string to_string() const;

        friend bool operator==(const frame& a, const frame& b) noexcept { return a.key() == b.key(); }
        friend bool operator!=(const frame& a, const frame& b) noexcept { return !(a == b); }
        friend bool operator<(const frame& a, const frame& b) noexcept { return a.key() < b.key(); }
        friend bool operator>(const frame& a, const frame& b) noexcept { return b < a; }
        friend bool operator<=(const frame& a, const frame& b) noexcept { return !(b < a); }
        friend bool operator>=(const frame& a, const frame& b) noexcept { return !(a < b); }

        // Writes `to_string()`.
        friend std::ostream& operator<<(std::ostream& out, const frame& f) { return out << f.to_string(); }

        // Hash consistent with ==. Never throws.
        std::size_t hash() const noexcept {
            const std::size_t a = std::hash<std::uintptr_t>()(reinterpret_cast<std::uintptr_t>(address_));
            return a ^ (inline_depth_ + 0x9e3779b9u + (a << 6) + (a >> 2));
        }

    private:
        friend struct detail::frame_access;
        std::pair<std::uintptr_t, std::size_t> key() const noexcept {
            return {reinterpret_cast<std::uintptr_t>(address_), inline_depth_};
        }

        const void* address_ = nullptr;  // the captured address (a return address, or a fault's own)
        // 0 for the function that owns the machine code at `address_`; 1 for a
        // call inlined into it, 2 for a call inlined into that one, and so on.
        std::size_t inline_depth_ = 0;
        std::string name_;             // empty when unknown
        std::string source_file_;      // empty when unknown
        std::size_t source_line_ = 0;  // 0 when unknown
        std::string module_;           // file name of the object holding the code; empty when unknown
    };

    using value_type = frame;
    using const_reference = const frame&;
    using const_iterator = std::vector<frame>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    // An empty trace. Never throws.
    stacktrace() noexcept = default;

    // stacktrace::current(skip, max_depth)
    //
    // Captures the calling thread's stack and looks up every frame. The first
    // frame is the function that called `current` (at the line of that call);
    // `skip` leaves out that many more machine frames from the inside (calls
    // inlined into a skipped frame go with it). At most `max_depth` frames
    // are kept, counting inlined ones; the outermost are dropped.
    //
    // Returns an empty trace when nothing could be captured (and always with
    // the null library). Throws std::bad_alloc; nothing else.
    __attribute__((noinline)) static stacktrace current(
        std::size_t skip = 0, std::size_t max_depth = std::numeric_limits<std::size_t>::max()) {
        // Leaves out `collect` and this function: index 0 is then our caller.
        constexpr std::size_t own_frames = 2;
        std::vector<const void*> addresses;
        if (max_depth != 0 && skip <= std::numeric_limits<std::size_t>::max() - own_frames) {
            std::size_t capacity = std::min<std::size_t>(max_depth, initial_capacity);
            for (;;) {
                addresses.resize(capacity);
                const std::size_t stored =
                    detail::this_thread_frames::collect(addresses.data(), capacity, skip + own_frames);
                addresses.resize(stored);
                if (stored < capacity || capacity == max_depth) break;
                capacity = capacity > max_depth / 2 ? max_depth : 2 * capacity;
            }
            // Some system walks end the stack with null entries: no frames.
            addresses.erase(std::remove(addresses.begin(), addresses.end(), nullptr), addresses.end());
        }
        stacktrace trace = from_addresses(addresses.data(), addresses.size());
        if (trace.frames_.size() > max_depth) trace.frames_.resize(max_depth);
        // Keeps this frame on the stack until the end: `own_frames` counts it.
        asm volatile("" ::: "memory");
        return trace;
    }

    // stacktrace::from_addresses(addresses, count, innermost_is_exact)
    //
    // The trace of addresses captured earlier (by
    // `detail::this_thread_frames::collect`, or in a signal handler), innermost
    // first. They are taken as return addresses, except addresses[0] when
    // `innermost_is_exact` says it is the address of the executing instruction
    // itself (a fault's). Throws std::bad_alloc.
    static stacktrace from_addresses(const void* const* addresses, std::size_t count,
                                     bool innermost_is_exact = false);

    // The frames, innermost first. Never throw.
    const_iterator begin() const noexcept { return frames_.begin(); }
    const_iterator end() const noexcept { return frames_.end(); }
    const_iterator cbegin() const noexcept { return frames_.begin(); }
    const_iterator cend() const noexcept { return frames_.end(); }
    size_type size() const noexcept { return frames_.size(); }
    bool empty() const noexcept { return frames_.empty(); }
    // Frame `i` (0 is the innermost); `i` must be below size().
    const frame& operator[](size_type i) const noexcept { return frames_[i]; }

    // One line per frame, "<index># <frame text>\n", indices below 10 after
    // one blank:
    //    0# report_here(std::ostream&) at /src/app.cpp:12
    //    1# main at /src/app.cpp:30
    // Empty for an empty trace. Throws std::bad_alloc.
    std::string to_string() const;

    // Writes `to_string()`.
    friend std::ostream& operator<<(std::ostream& out, const stacktrace& trace) {
        return out << trace.to_string();
    }

    // Traces compare frame by frame (lexicographically, a shorter prefix first).
    friend bool operator==(const stacktrace& a, const stacktrace& b) noexcept {
        return a.frames_ == b.frames_;
    }
    friend bool operator!=(const stacktrace& a, const stacktrace& b) noexcept { return !(a == b); }
    friend bool operator<(const stacktrace& a, const stacktrace& b) noexcept { return a.frames_ < b.frames_; }
    friend bool operator>(const stacktrace& a, const stacktrace& b) noexcept { return b < a; }
    friend bool operator<=(const stacktrace& a, const stacktrace& b) noexcept { return !(b < a); }
    friend bool operator>=(const stacktrace& a, const stacktrace& b) noexcept { return !(a < b); }

    // Hash consistent with ==. Never throws.
    std::size_t hash() const noexcept {
        std::size_t h = frames_.size();
        for (const frame& f : frames_) h ^= f.hash() + 0x9e3779b9u + (h << 6) + (h >> 2);
        return h;
    }

private:
    static constexpr std::size_t initial_capacity = 64;  // most stacks fit in one capture

    std::vector<frame> frames_;
};

namespace detail {

// How the libraries fill in a frame, and the one part of it that only its
// text shows (the module).
struct frame_access {
    static stacktrace::frame make(const void* address, std::size_t inline_depth, std::string name,
                                  std::string source_file, std::size_t source_line, std::string module) {
        stacktrace::frame f;
        f.address_ = address;
        f.inline_depth_ = inline_depth;
        f.name_ = std::move(name);
        f.source_file_ = std::move(source_file);
        f.source_line_ = source_line;
        f.module_ = std::move(module);
        return f;
    }
    static const std::string& module(const stacktrace::frame& f) noexcept { return f.module_; }
};

// Appends the text of one frame: the name (or the address, "0x" and every
// hexadecimal digit of a pointer, upper case), then " at <file>:<line>" when
// both are known, else " in <module>" when the object is known. Every frame
// text of the libraries (a trace's, a raw frame's, a fault report's) is made
// here.
inline void append_frame_text(std::string& out, const stacktrace::frame& f) {
    if (f.name().empty()) {
        out += hex_address_text(f.address()).c_str();
    } else {
        out += f.name();
    }
    if (!f.source_file().empty() && f.source_line() != 0) {
        out += " at ";
        out += f.source_file();
        out += ':';
        out += decimal_text(f.source_line()).c_str();
    } else if (const std::string& module = frame_access::module(f); !module.empty()) {
        out += " in ";
        out += module;
    }
}

// Appends line `index` of a numbered trace: "<index># <frame text>\n", with
// indices below 10 after one blank so that they align with two digits.
inline void append_trace_line(std::string& out, std::size_t index, const stacktrace::frame& f) {
    constexpr std::size_t aligned_index_limit = 10;
    if (index < aligned_index_limit) out += ' ';
    out += decimal_text(index).c_str();
    out += "# ";
    append_frame_text(out, f);
    out += '\n';
}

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
TARVIK_STACKTRACE_DECL std::vector<stacktrace::frame> resolve_frames(const void* const* addresses,
                                                                     std::size_t count,
                                                                     bool innermost_is_exact);

}  // namespace detail

inline std::string stacktrace::frame::to_string() const {
    std::string text;
    detail::append_frame_text(text, *this);
    return text;
}

inline stacktrace stacktrace::from_addresses(const void* const* addresses, std::size_t count,
                                             bool innermost_is_exact) {
    stacktrace trace;
    if (count != 0) trace.frames_ = detail::resolve_frames(addresses, count, innermost_is_exact);
    return trace;
}

inline std::string stacktrace::to_string() const {
    std::string text;
    for (std::size_t i = 0; i < frames_.size(); ++i) detail::append_trace_line(text, i, frames_[i]);
    return text;
}

}  // namespace tarvik::stacktrace

// tarvik_stacktrace_render_frames(addresses, count, innermost_is_exact, out, capacity)
//
// The numbered text of the trace `stacktrace::from_addresses` makes of
// `count` addresses, written into `out` (at most `capacity` - 1 characters,
// cut where it does not fit, then a NUL). Returns the number of characters
// written, without the NUL; 0 when nothing is known (always, in the null
// library) or `capacity` is 0.
//
// A plain C entry so that code which does not link a stack-trace library can
// still look it up by name in the running process and use whichever one the
// program linked. Never throws (a failure to allocate gives 0); thread-safe.
extern "C" TARVIK_STACKTRACE_DECL std::size_t tarvik_stacktrace_render_frames(const void* const* addresses,
                                                                              std::size_t count,
                                                                              int innermost_is_exact,
                                                                              char* out,
                                                                              std::size_t capacity) noexcept;

template <>
struct std::hash<tarvik::stacktrace::stacktrace::frame> {
    std::size_t operator()(const tarvik::stacktrace::stacktrace::frame& f) const noexcept { return f.hash(); }
};

template <>
struct std::hash<tarvik::stacktrace::stacktrace> {
    std::size_t operator()(const tarvik::stacktrace::stacktrace& t) const noexcept { return t.hash(); }
};

#endif  // TARVIK_STACKTRACE_STACKTRACE_HPP
