// The lock pool's platform layer on Windows: slim reader/writer locks and
// condition variables, SwitchToThread, and the system's address-waiting
// functions looked up in the module that already holds them.
#include "../platform.hpp"

namespace tarvik::atomics::detail::platform {
namespace {

// The module that exports the address-waiting functions. It is looked up, not
// loaded: a process whose system lacks it keeps the pool.
constexpr wchar_t synch_module_name[] = L"api-ms-win-core-synch-l1-2-0.dll";

template <class Function>
Function lookup(HMODULE module, const char* name) noexcept {
    // GetProcAddress returns a generic function pointer; the caller names
    // the real signature.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void lock(pool_lock& l) noexcept { AcquireSRWLockExclusive(&l.srw); }
void unlock(pool_lock& l) noexcept { ReleaseSRWLockExclusive(&l.srw); }

void init(condition& c) noexcept { InitializeConditionVariable(&c.cv); }
// A condition variable owns no system resource.
void destroy(condition&) noexcept {}
void sleep(condition& c, pool_lock& l) noexcept {
    // Exclusive mode (flags 0), no time limit; a failed sleep returns like a
    // spurious wake-up and the caller re-checks.
    SleepConditionVariableSRW(&c.cv, &l.srw, INFINITE, 0);
}
void wake_one(condition& c) noexcept { WakeConditionVariable(&c.cv); }
void wake_all(condition& c) noexcept { WakeAllConditionVariable(&c.cv); }

void yield() noexcept { SwitchToThread(); }

bool find_address_wait_functions(wait_on_address_t* wait, wake_by_address_t* wake_single,
                                 wake_by_address_t* wake_all) noexcept {
    if (address_wait_functions_hidden()) return false;
    HMODULE module = GetModuleHandleW(synch_module_name);
    if (module == nullptr) return false;
    auto wait_fn = lookup<wait_on_address_t>(module, "WaitOnAddress");
    if (wait_fn == nullptr) return false;
    auto wake_single_fn = lookup<wake_by_address_t>(module, "WakeByAddressSingle");
    auto wake_all_fn = lookup<wake_by_address_t>(module, "WakeByAddressAll");
    if (wake_single_fn == nullptr || wake_all_fn == nullptr) return false;
    *wait = wait_fn;
    *wake_single = wake_single_fn;
    *wake_all = wake_all_fn;
    return true;
}

bool is_locked(pool_lock& l) noexcept {
    if (!TryAcquireSRWLockExclusive(&l.srw)) return true;
    ReleaseSRWLockExclusive(&l.srw);
    return false;
}

}  // namespace tarvik::atomics::detail::platform
