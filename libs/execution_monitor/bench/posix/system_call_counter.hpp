// Counts the system calls that the calling thread makes, through the
// kernel's raw_syscalls:sys_enter tracepoint (a perf event on this thread).
// Needs tracefs and the right to open the event (root, or a
// perf_event_paranoid that allows it); without them the counter is
// unavailable and reads nothing.
#ifndef TARVIK_EXECUTION_MONITOR_BENCH_SYSTEM_CALL_COUNTER_HPP
#define TARVIK_EXECUTION_MONITOR_BENCH_SYSTEM_CALL_COUNTER_HPP

#include <cstdint>

class system_call_counter {
public:
    system_call_counter() noexcept;
    ~system_call_counter();
    system_call_counter(system_call_counter const&) = delete;
    system_call_counter& operator=(system_call_counter const&) = delete;

    bool available() const noexcept { return event_ >= 0; }
    // Zeroes the count and starts counting; stop() ends it and returns the
    // calls made in between (0 when unavailable).
    void start() noexcept;
    std::uint64_t stop() noexcept;

private:
    int event_ = -1;               // the perf event's descriptor
    std::uint64_t own_calls_ = 0;  // counted by start() and stop() themselves
};

#endif
