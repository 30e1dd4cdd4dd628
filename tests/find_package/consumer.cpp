// Uses the installed collection as a user would: one call into every shared
// library of the package, plus bzip2, which the package re-exports. Exits
// non-zero (and says which) if any call gives an implausible answer. The
// project's CMakeLists defines CONSUMER_HAS_<LIBRARY> for each library the
// package has.
#if CONSUMER_HAS_BZIP2
#  include <bzlib.h>
#endif

#include <tarvik/system.hpp>
#if CONSUMER_HAS_ATOMIC
#  include <tarvik/atomic/lock_pool.hpp>
#endif
#if CONSUMER_HAS_CHRONO
#  include <tarvik/chrono.hpp>
#endif
#if CONSUMER_HAS_CONTAINER
#  include <tarvik/container/heap.hpp>
#  include <tarvik/container/pmr.hpp>
#endif
#if CONSUMER_HAS_CONTEXT
#  include <tarvik/context.hpp>
#endif
#if CONSUMER_HAS_PRG_EXEC_MONITOR
#  include <tarvik/execution_monitor.hpp>
#endif
#if CONSUMER_HAS_MATH_C99F
#  include <tarvik/math/c99.hpp>
#endif
#if CONSUMER_HAS_RANDOM
#  include <tarvik/random.hpp>
#endif
#if CONSUMER_HAS_STACKTRACE_WINDBG
#  include <tarvik/stacktrace.hpp>
#endif
#if CONSUMER_HAS_TIMER
#  include <tarvik/timer.hpp>
#endif
#if CONSUMER_HAS_TYPE_ERASURE
#  include <tarvik/type_erasure.hpp>
#endif

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// The number of failed checks; it decides the exit status.
int failures = 0;

// Prints every result, so the output shows which call failed.
void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// Used by the monitored call and by the registry check; unused when neither library is built in.
[[maybe_unused]] int twice(int x) { return 2 * x; }

#if CONSUMER_HAS_PRG_EXEC_MONITOR
// volatile keeps the compiler from folding the division or dropping the write, so each fault
// really happens at run time.
volatile int zero = 0;
int volatile* volatile low_address = reinterpret_cast<int volatile*>(0x10);

// noinline keeps each faulting function a separate call made through the monitor.
[[maybe_unused]] __attribute__((noinline)) int divide_by_zero() { return 42 / zero; }
[[maybe_unused]] __attribute__((noinline)) int write_low_address() {
    *low_address = 1;
    return 0;
}

// The report of a fault that `f` makes, with the faulting thread's trace.
[[maybe_unused]] std::string fault_report(int (*f)()) {
    tarvik::execution_monitor monitor;
    monitor.attach_fault_trace = true;
    try {
        monitor.execute(f);
    } catch (const tarvik::execution_exception& e) {
        // The numeric code comes first and then the message, the form of the prefixes expected in
        // `main`.
        return std::to_string(static_cast<int>(e.code())) + " " + e.what().str();
    }
    return "no failure";
}

// True when `text` begins with `start`; `compare` returns 0 only for an equal prefix.
[[maybe_unused]] bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}
#endif

}  // namespace

int main() {
    tarvik::system::dummy_exported_function();
    // Any system message for ENOENT will do; only an empty one fails.
    tarvik::system::error_code ec(ENOENT, tarvik::system::system_category());
    check(!ec.message().empty(), "system: error message");

#if CONSUMER_HAS_CHRONO
    auto now = tarvik::chrono::steady_clock::now();
    check(now.time_since_epoch().count() > 0, "chrono: steady clock reading");
#endif
#if CONSUMER_HAS_TIMER
    tarvik::timer::cpu_timer timer;
    timer.stop();
    check(!tarvik::timer::format(timer.elapsed()).empty(), "timer: formatted reading");
#endif

#if CONSUMER_HAS_CONTAINER
    void* block = tarvik::container::heap_malloc(100);
    // The allocator may give more than was asked, so the size is checked as at least 100.
    check(block != nullptr && tarvik::container::heap_size(block) >= 100, "container: block allocator");
    tarvik::container::heap_free(block);
    namespace pmr = tarvik::container::pmr;
    // With nothing set, the default resource is the new/delete one.
    check(pmr::get_default_resource() == pmr::new_delete_resource(), "container: default resource");
#endif

#if CONSUMER_HAS_MATH_C99F
    // Γ(5) = 4! = 24, which float holds exactly.
    check(tarvik_tgammaf(5.0f) == 24.0f, "math_c99f: tgammaf");
#endif
#if CONSUMER_HAS_MATH_C99
    check(tarvik_tgamma(5.0) == 24.0, "math_c99: tgamma");
#endif
#if CONSUMER_HAS_MATH_C99L
    // Halfway cases round away from zero, so 2.5 gives 3.
    check(tarvik_roundl(2.5L) == 3.0L, "math_c99l: roundl");
#endif

#if CONSUMER_HAS_RANDOM
    tarvik::random::random_device device;
    // Any non-negative entropy estimate passes, and one value is drawn so the device is used.
    check(device.entropy() >= 0.0, "random: device draws");
    (void)device();
#endif

#if CONSUMER_HAS_STACKTRACE_WINDBG
    tarvik::stacktrace::frame frames[4];
    // Collects up to 4 frames of the current thread; at least one must come back.
    const std::size_t count =
        tarvik::stacktrace::detail::this_thread_frames::collect(&frames[0].address, 4, 0);
    check(count > 0, "stacktrace: capture");
#endif

#if CONSUMER_HAS_PRG_EXEC_MONITOR
    tarvik::execution_monitor monitor;
    // twice(21) = 42 must come back through the monitor unchanged.
    check(monitor.execute([] { return twice(21); }) == 42, "prg_exec_monitor: monitored call");
#  if CONSUMER_HAS_STACKTRACE_WINDBG
    // Only the start of each report is compared; the frames listed after "0# " are not checked.
    const std::string trace_lines = "\nstack trace of the faulting thread:\n 0# ";
    check(starts_with(fault_report(&divide_by_zero), "210 integer divide by zero" + trace_lines),
          "prg_exec_monitor: a division by zero reported with its trace");
    check(
        starts_with(fault_report(&write_low_address),
                    "225 memory access violation occurred at address 0x00000010, while attempting to  write "
                    "to an inaccessible (or protected) address" +
                        trace_lines),
        "prg_exec_monitor: a write to a low address reported with its trace");
#  endif
#endif

#if CONSUMER_HAS_TYPE_ERASURE
    namespace te = tarvik::type_erasure;
    // The function is stored as an untyped pointer under the key (int) and cast back to its own
    // type after the lookup; twice(4) must give 8.
    te::detail::register_function_impl(te::key_of<int>(), reinterpret_cast<te::detail::function_ptr>(&twice));
    auto found = reinterpret_cast<int (*)(int)>(te::detail::lookup_function_impl(te::key_of<int>()));
    check(found(4) == 8, "type_erasure: registry lookup");
#endif

#if CONSUMER_HAS_ATOMIC
    // Takes the pool entry for 42 and unlocks it before the check, so no lock stays held.
    void* entry = tarvik::atomics::detail::lock_pool::short_lock(42);
    tarvik::atomics::detail::lock_pool::unlock(entry);
    check(entry != nullptr, "atomic: lock pool entry");
#endif

#if CONSUMER_HAS_CONTEXT
    // Any positive page size passes.
    check(tarvik::context::stack_traits::page_size() > 0, "context: page size");
#endif

#if CONSUMER_HAS_BZIP2
    check(BZ2_bzlibVersion() != nullptr, "bzip2: version");
#endif
    // The exit status is 0 only when every check passed.
    return failures == 0 ? 0 : 1;
}
