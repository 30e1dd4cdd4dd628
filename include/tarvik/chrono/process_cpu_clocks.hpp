// tarvik/chrono/process_cpu_clocks.hpp
//
// Four views of the process's time, in nanoseconds:
//
//   process_real_cpu_clock    real time since the process started, counted in
//                             whole milliseconds
//   process_user_cpu_clock    user-mode CPU time of the whole process
//   process_system_cpu_clock  kernel-mode CPU time of the whole process
//   process_cpu_clock         the triple (real, user, system)
//
// Failure rules as in system_clocks.hpp; each clock's context text is its
// qualified name, e.g. "chrono::process_user_cpu_clock".
#ifndef TARVIK_CHRONO_PROCESS_CPU_CLOCKS_HPP
#define TARVIK_CHRONO_PROCESS_CPU_CLOCKS_HPP

#include <cstdint>

#include <tarvik/chrono/config.hpp>
#include <tarvik/chrono/duration.hpp>
#include <tarvik/chrono/process_times.hpp>
#include <tarvik/system/error_code.hpp>

namespace tarvik::chrono {

#define TARVIK_CHRONO_PROCESS_CLOCK_MEMBERS(clock_name, rep_type)           \
  public:                                                                   \
  using rep = rep_type;                                                     \
  using period = tarvik::ratio<1, 1000000000>;                              \
  using duration = chrono::duration<rep, period>;                           \
  using time_point = chrono::time_point<clock_name>;                        \
  static constexpr bool is_steady = true;                                   \
  /* The current reading; the zero reading on failure. Never throws. */     \
  static time_point now() noexcept;                                         \
  /* As now(); reports a failure in `ec` or throws for the throw marker. */ \
  static time_point now(system::error_code& ec);

class TARVIK_CHRONO_DECL process_real_cpu_clock {
    TARVIK_CHRONO_PROCESS_CLOCK_MEMBERS(process_real_cpu_clock, std::int64_t)
};

class TARVIK_CHRONO_DECL process_user_cpu_clock {
    TARVIK_CHRONO_PROCESS_CLOCK_MEMBERS(process_user_cpu_clock, std::int64_t)
};

class TARVIK_CHRONO_DECL process_system_cpu_clock {
    TARVIK_CHRONO_PROCESS_CLOCK_MEMBERS(process_system_cpu_clock, std::int64_t)
};

// Reads the user and system times with one query, then the run time (as
// `process_real_cpu_clock` does). The `ec` overload clears `ec` (unless it is
// the throw marker) as soon as the process-times query succeeds, and reports
// a failure of either query there; on any failure both overloads return the
// zero reading (all three parts zero).
class TARVIK_CHRONO_DECL process_cpu_clock {
    TARVIK_CHRONO_PROCESS_CLOCK_MEMBERS(process_cpu_clock, process_times<std::int64_t>)
};

#undef TARVIK_CHRONO_PROCESS_CLOCK_MEMBERS

}  // namespace tarvik::chrono

#endif  // TARVIK_CHRONO_PROCESS_CPU_CLOCKS_HPP
