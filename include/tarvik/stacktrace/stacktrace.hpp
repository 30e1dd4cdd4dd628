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

#include <tarvik/stacktrace/detail/frame_capture.hpp>
#include <tarvik/stacktrace/detail/resolved_frames.hpp>

namespace tarvik::stacktrace {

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
        const void* address() const noexcept { return data_.address; }

        // True for a frame without an address. Never throws.
        bool empty() const noexcept { return data_.address == nullptr; }

        // The demangled name of the function, with its parameter list where
        // the symbols give one; empty when unknown. Never throws.
        const std::string& name() const noexcept { return data_.name; }

        // The source file of the line being executed in this function (for
        // every frame but the innermost: the line of the call); empty when
        // unknown. Never throws.
        const std::string& source_file() const noexcept { return data_.source_file; }

        // That line; 0 when unknown. Never throws.
        std::size_t source_line() const noexcept { return data_.source_line; }

        // "<function> at <file>:<line>", "<function> in <module>",
        // "0x<address> in <module>" or "0x<address>", by what is known.
        // Throws std::bad_alloc.
        std::string to_string() const {
            std::string text;
            detail::append_frame_text(text, data_);
            return text;
        }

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
            const std::size_t a =
                std::hash<std::uintptr_t>()(reinterpret_cast<std::uintptr_t>(data_.address));
            return a ^ (data_.inline_depth + 0x9e3779b9u + (a << 6) + (a >> 2));
        }

    private:
        friend class stacktrace;
        explicit frame(detail::resolved_frame data) noexcept : data_(std::move(data)) {}
        std::pair<std::uintptr_t, std::size_t> key() const noexcept {
            return {reinterpret_cast<std::uintptr_t>(data_.address), data_.inline_depth};
        }

        detail::resolved_frame data_;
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
                                     bool innermost_is_exact = false) {
        stacktrace trace;
        if (count == 0) return trace;
        std::vector<detail::resolved_frame> resolved =
            detail::resolve_frames(addresses, count, innermost_is_exact);
        trace.frames_.reserve(resolved.size());
        for (detail::resolved_frame& f : resolved) trace.frames_.push_back(frame(std::move(f)));
        return trace;
    }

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
    std::string to_string() const {
        std::vector<detail::resolved_frame> data;
        data.reserve(frames_.size());
        for (const frame& f : frames_) data.push_back(f.data_);
        std::string text;
        detail::append_trace_text(text, data.data(), data.size());
        return text;
    }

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

}  // namespace tarvik::stacktrace

template <>
struct std::hash<tarvik::stacktrace::stacktrace::frame> {
    std::size_t operator()(const tarvik::stacktrace::stacktrace::frame& f) const noexcept { return f.hash(); }
};

template <>
struct std::hash<tarvik::stacktrace::stacktrace> {
    std::size_t operator()(const tarvik::stacktrace::stacktrace& t) const noexcept { return t.hash(); }
};

#endif  // TARVIK_STACKTRACE_STACKTRACE_HPP
