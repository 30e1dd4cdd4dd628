// A system call failed while the monitor prepared a run. It is a
// `tarvik::system_error` that `execute` lets pass unconverted, so the
// program entry reports it as a failure to initialize the monitor.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_MONITOR_SETUP_ERROR_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_MONITOR_SETUP_ERROR_HPP

#include <tarvik/execution_monitor/execution_monitor.hpp>

namespace tarvik::detail {

class TARVIK_PRG_EXEC_MONITOR_DECL monitor_setup_error : public tarvik::system_error {
public:
    using tarvik::system_error::system_error;
};

}  // namespace tarvik::detail

#endif
