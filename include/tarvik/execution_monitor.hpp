// tarvik/execution_monitor.hpp: the execution monitor library (libtarvik_prg_exec_monitor).
//
//   execution_monitor            run a function under fault and exception monitoring
//   execution_exception          the one exception type of every monitored failure
//   prg_exec_monitor_main        a whole program under the monitor, with report lines and exit codes
//   tarvik::debug, tarvik::fpe   debugger and floating-point trap utilities
#ifndef TARVIK_EXECUTION_MONITOR_HPP
#define TARVIK_EXECUTION_MONITOR_HPP

#include <tarvik/execution_monitor/basic_cstring.hpp>
#include <tarvik/execution_monitor/debug.hpp>
#include <tarvik/execution_monitor/execution_exception.hpp>
#include <tarvik/execution_monitor/execution_monitor.hpp>
#include <tarvik/execution_monitor/fpe.hpp>
#include <tarvik/execution_monitor/function.hpp>
#include <tarvik/execution_monitor/prg_exec_monitor.hpp>

#endif  // TARVIK_EXECUTION_MONITOR_HPP
