// The text of the most recent report. One buffer per thread, so that
// monitored runs on several threads never share (or overwrite) a text; an
// `execution_exception`'s message points into it until the thread's next
// report.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_REPORT_BUFFER_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_REPORT_BUFFER_HPP

#include <cstddef>

namespace tarvik::detail {

constexpr std::size_t report_buffer_size = 4096;  // 4095 characters and the terminator

// The calling thread's buffer of report_buffer_size characters.
char* report_buffer() noexcept;

}  // namespace tarvik::detail

#endif
