// tarvik/stacktrace.hpp: the stack-trace library (link
// tarvik::stacktrace_windbg for captures and symbols, or
// tarvik::stacktrace_noop for the same interface answering empty; a program
// links exactly one of them).
//
//   std::cout << tarvik::stacktrace::stacktrace::current();
//
//   for (const auto& f : tarvik::stacktrace::stacktrace::current())
//       log(f.name(), f.source_file(), f.source_line());
//
// The raw operations stay available for code that must capture cheaply:
//   namespace st = tarvik::stacktrace;
//   st::frame frames[32];  // laid out as an array of addresses
//   std::size_t n = st::detail::this_thread_frames::collect(&frames[0].address, 32, 1);
//   std::cout << st::detail::to_string(frames, n);
#ifndef TARVIK_STACKTRACE_HPP
#define TARVIK_STACKTRACE_HPP

#include <tarvik/stacktrace/detail/frame_capture.hpp>
#include <tarvik/stacktrace/frame.hpp>
#include <tarvik/stacktrace/stacktrace.hpp>

#endif  // TARVIK_STACKTRACE_HPP
