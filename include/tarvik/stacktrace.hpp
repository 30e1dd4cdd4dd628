// tarvik/stacktrace.hpp: the stack-trace library (link
// tarvik::stacktrace_windbg for captures and symbols, or
// tarvik::stacktrace_noop for the same interface answering empty).
//
//   namespace st = tarvik::stacktrace;
//   st::frame frames[32];  // laid out as an array of addresses
//   std::size_t n = st::detail::this_thread_frames::collect(&frames[0].address, 32, 1);
//   std::cout << st::detail::to_string(frames, n);
#ifndef TARVIK_STACKTRACE_HPP
#define TARVIK_STACKTRACE_HPP

#include <tarvik/stacktrace/detail/frame_capture.hpp>
#include <tarvik/stacktrace/frame.hpp>

#endif  // TARVIK_STACKTRACE_HPP
