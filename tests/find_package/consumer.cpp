// Uses the installed collection as a user would: one call into every shared
// library of the package, plus bzip2, which the package re-exports. Exits
// non-zero (and says which) if any call gives an implausible answer.
#include <bzlib.h>

#include <tarvik/atomic/lock_pool.hpp>
#include <tarvik/chrono.hpp>
#include <tarvik/container/heap.hpp>
#include <tarvik/container/pmr.hpp>
#include <tarvik/context.hpp>
#include <tarvik/execution_monitor.hpp>
#include <tarvik/math/c99.hpp>
#include <tarvik/random.hpp>
#include <tarvik/stacktrace.hpp>
#include <tarvik/system.hpp>
#include <tarvik/timer.hpp>
#include <tarvik/type_erasure.hpp>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

int twice(int x) { return 2 * x; }

}  // namespace

int main() {
    tarvik::system::dummy_exported_function();
    tarvik::system::error_code ec(ENOENT, tarvik::system::system_category());
    check(!ec.message().empty(), "system: error message");

    tarvik::timer::cpu_timer timer;
    auto now = tarvik::chrono::steady_clock::now();
    timer.stop();
    check(now.time_since_epoch().count() > 0, "chrono: steady clock reading");
    check(!tarvik::timer::format(timer.elapsed()).empty(), "timer: formatted reading");

    void* block = tarvik::container::heap_malloc(100);
    check(block != nullptr && tarvik::container::heap_size(block) >= 100, "container: block allocator");
    tarvik::container::heap_free(block);
    namespace pmr = tarvik::container::pmr;
    check(pmr::get_default_resource() == pmr::new_delete_resource(), "container: default resource");

    check(tarvik_tgammaf(5.0f) == 24.0f, "math_c99f: tgammaf");
    check(tarvik_tgamma(5.0) == 24.0, "math_c99: tgamma");
    check(tarvik_roundl(2.5L) == 3.0L, "math_c99l: roundl");

    tarvik::random::random_device device;
    check(device.entropy() >= 0.0, "random: device draws");
    (void)device();

    tarvik::stacktrace::frame frames[4];
    const std::size_t count =
        tarvik::stacktrace::detail::this_thread_frames::collect(&frames[0].address, 4, 0);
    check(count > 0, "stacktrace: capture");

    tarvik::execution_monitor monitor;
    check(monitor.execute([] { return twice(21); }) == 42, "prg_exec_monitor: monitored call");

    namespace te = tarvik::type_erasure;
    te::detail::register_function_impl(te::key_of<int>(),
                                       reinterpret_cast<te::detail::function_ptr>(&twice));
    auto found = reinterpret_cast<int (*)(int)>(te::detail::lookup_function_impl(te::key_of<int>()));
    check(found(4) == 8, "type_erasure: registry lookup");

    void* entry = tarvik::atomics::detail::lock_pool::short_lock(42);
    tarvik::atomics::detail::lock_pool::unlock(entry);
    check(entry != nullptr, "atomic: lock pool entry");

    check(tarvik::context::stack_traits::page_size() > 0, "context: page size");

    check(BZ2_bzlibVersion() != nullptr, "bzip2: version");
    return failures == 0 ? 0 : 1;
}
