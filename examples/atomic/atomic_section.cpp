// The lock pool: one thread sleeps until an atomic value changes, another
// changes it and wakes the sleeper through the same pool entry.
#include <tarvik/atomic/lock_pool.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "showcase_section.hpp"

namespace lp = tarvik::atomics::lock_pool;

SHOWCASE_SECTION(61, "atomic lock pool and address waiting") {
    std::atomic<int> ready{0};
    const std::size_t hash = std::hash<const void*>{}(&ready);
    int wakeups = 0;

    lp::entry* ls = lp::lock(hash);
    lp::wait_state* ws = lp::allocate_wait_state(ls, &ready);
    // The notifier needs the entry, which `wait` releases while we sleep.
    std::thread notifier([&] {
        lp::entry* entry = lp::lock(hash);
        ready.store(42);
        lp::notify_all(entry, &ready);
        lp::unlock(entry);
    });
    while (ready.load() == 0) {
        lp::wait(ls, ws);
        ++wakeups;
    }
    lp::free_wait_state(ls, ws);
    lp::unlock(ls);
    notifier.join();

    out << "waited on pool entry " << (hash & 0xFF) << " until the value became " << ready.load() << " ("
        << wakeups << " wake-up" << (wakeups == 1 ? "" : "s") << ")\n";

    // With the system's own address waiting, a 4-byte value can be waited on
    // without the pool: a value that already differs returns at once.
    const tarvik::atomics::address_wait_functions system = tarvik::atomics::system_wait_functions();
    if (system.wait_on_address != nullptr) {
        std::int32_t word = 7, expected = 6;
        bool returned = system.wait_on_address(&word, &expected, sizeof word, 0xFFFFFFFF) != 0;
        out << "address-waiting functions: the system's own; a wait for a value that already changed "
            << (returned ? "returns at once" : "failed") << '\n';
    } else {
        out << "address-waiting functions: none, the pool serves\n";
    }
}
