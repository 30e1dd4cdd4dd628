// tarvik/stacktrace/frame.hpp
//
// `frame` holds one code address, normally a return address captured by
// `detail::this_thread_frames::collect`. A frame can tell the function that
// contains its address, the source file and line of the address, and render
// itself, or a whole array of frames, as text.
//
// Symbols come from the objects loaded into this process and their debug
// information: on Linux the ELF objects and their DWARF data; on Windows the
// system's debug engine, attached to this process without stopping it, and
// where the engine does not implement a lookup the debug-help library, which
// reads the DWARF 4 (or older) data of the EXE and DLLs (build with
// -gdwarf-4 for file and line). Every call below opens its own symbol
// session over the objects loaded at that moment and closes it before
// returning; rendering an array opens one session for the whole array, so
// prefer `detail::to_string(frames, count)` to a loop over frames. On
// Windows the debug-help library's reading of a module's debug information,
// by far its dearest step, is done once and kept for the life of the
// process; it is used only while the same module stays loaded at the same
// address (a module loaded in the place of another is read anew), so the
// answers are those a fresh reading would give.
//
// Unknown answers are empty strings and 0; no operation throws on a platform
// failure (allocating a result string can throw `std::bad_alloc`). All
// operations are thread-safe (on Windows the calls into the debug-help
// library, which is single-threaded, and the module data kept for it take
// turns under one lock). With libtarvik_stacktrace_noop every answer is
// empty or 0.
//
// Text of one frame:
//   "<function> at <file>:<line>"   function, file and line known
//   "<function> in <module>"        no line information
//   "0x<address> in <module>"       no symbol, object known
//   "0x<address>"                   nothing known
// where <address> is every hexadecimal digit of a pointer (8 on 32-bit
// targets, 16 on 64-bit ones), upper case with leading zeros, and <module> is
// the file name of the object ("libc.so.6", "kernel32.dll"). Function names
// are shown as the platform's symbol tables give them: demangled with their
// parameter lists on Linux, qualified names from the debug information on
// Windows.
//
// Text of an array: one line per frame, "<index># <frame text>\n", with
// indices below 10 written after one blank so that they align:
//    0# main at /src/app.cpp:12
//   10# start in app
#ifndef TARVIK_STACKTRACE_FRAME_HPP
#define TARVIK_STACKTRACE_FRAME_HPP

#include <cstddef>
#include <string>

#include <tarvik/stacktrace/config.hpp>

namespace tarvik::stacktrace {

// A frame is a plain value of one pointer: an array of frames has the layout
// of an array of code addresses. A null address is an empty frame.
struct frame {
    const void* address = nullptr;

    constexpr frame() noexcept = default;
    constexpr explicit frame(const void* code_address) noexcept : address(code_address) {}

    // True for the null address. Never throws.
    constexpr bool empty() const noexcept { return address == nullptr; }

    // frame::name()
    //
    // Returns the demangled name of the function that contains the address,
    // or an empty string when it is not known.
    TARVIK_STACKTRACE_DECL std::string name() const;

    // frame::source_file()
    //
    // Returns the source file of the address from the debug information, or
    // an empty string when it is not known.
    TARVIK_STACKTRACE_DECL std::string source_file() const;

    // frame::source_line()
    //
    // Returns the source line of the address, or 0 when it is not known.
    TARVIK_STACKTRACE_DECL std::size_t source_line() const;

    friend constexpr bool operator==(frame a, frame b) noexcept { return a.address == b.address; }
    friend constexpr bool operator!=(frame a, frame b) noexcept { return a.address != b.address; }
};

// to_string(frame)
//
// Returns the one-frame text (no index, no newline; see the banner), or an
// empty string when no symbol session can be opened.
TARVIK_STACKTRACE_DECL std::string to_string(const frame& f);

namespace detail {

// detail::to_string(frames, count)
//
// Returns the numbered text of `count` frames, one line each (see the
// banner), or an empty string when no symbol session can be opened. Opens a
// single session for the whole array.
TARVIK_STACKTRACE_DECL std::string to_string(const frame* frames, std::size_t count);

}  // namespace detail

static_assert(sizeof(frame) == sizeof(const void*), "an array of frames is an array of addresses");

}  // namespace tarvik::stacktrace

#endif  // TARVIK_STACKTRACE_FRAME_HPP
