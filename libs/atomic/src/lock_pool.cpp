// The lock pool: entry selection, the wait-state lists with their growth,
// reuse and removal, waiting and notification, and the exit-time release.
#include "lock_pool_layout.hpp"

#include <atomic>
#include <cstring>
#include <new>

#include <tarvik/config/assert.hpp>

namespace tarvik::atomics::detail::lock_pool {

constinit lock_entry pool[pool_size];

namespace {

std::atomic<bool> exit_routine_registered{false};

lock_entry& entry_of(void* lock_state) noexcept { return *static_cast<lock_entry*>(lock_state); }

// Who holds an entry's lock, kept by debug builds so that an unlock by a
// thread that does not hold it is reported instead of corrupting the lock
// (or, on Windows, releasing another thread's lock silently). Release builds
// keep nothing: the lock path stays one lock call.
#if defined(TARVIK_DEBUG_BUILD)
constexpr bool track_owner = true;
#else
constexpr bool track_owner = false;
#endif

// A value unique to the calling thread while it lives, never 0.
std::uintptr_t thread_token() noexcept {
    static thread_local const char token = 0;
    return reinterpret_cast<std::uintptr_t>(&token);
}

void now_held(lock_entry& e) noexcept {
    if constexpr (track_owner) e.owner.store(thread_token(), std::memory_order_relaxed);
}

// Before the calling thread gives the lock up (unlock, or sleep in wait).
void about_to_release(lock_entry& e) noexcept {
    if constexpr (track_owner) {
        [[maybe_unused]] std::uintptr_t const holder = e.owner.load(std::memory_order_relaxed);
        TARVIK_ASSERT_MSG(holder != 0, "lock_state is locked");
        TARVIK_ASSERT_MSG(holder == thread_token(), "lock_state is locked by the calling thread");
        e.owner.store(0, std::memory_order_relaxed);
    }
}

wait_state* find(list_header* h, const volatile void* address) noexcept {
    if (h == nullptr) return nullptr;
    const volatile void** addr = addresses(h);
    for (std::uint32_t i = 0; i < h->size; ++i) {
        if (addr[i] == address) return states(h)[i];
    }
    return nullptr;
}

// Frees the wait states kept for reuse and, when no address is left, the
// list itself.
void release_memory(lock_entry& e) noexcept {
    list_header* h = e.m_header;
    if (h == nullptr) return;
    wait_state** pw = states(h);
    for (std::uint32_t i = h->size; i < h->capacity && pw[i] != nullptr; ++i) {
        platform::destroy(pw[i]->cond);
        delete pw[i];
        pw[i] = nullptr;
    }
    if (h->size == 0) {
        platform::release(h);
        e.m_header = nullptr;
    }
}

// At process exit: release what is unused now and let the last
// free_wait_state of each list still in use release the rest.
void free_pool_memory_at_exit() {
    for (lock_entry& e : pool) {
        platform::lock(e.lock);
        e.free_memory = true;
        release_memory(e);
        platform::unlock(e.lock);
    }
}

list_header* new_list(std::uint32_t capacity) noexcept {
    auto* h = static_cast<list_header*>(platform::allocate(list_bytes(capacity)));
    if (h == nullptr) return nullptr;
    std::memset(static_cast<void*>(h), 0, list_bytes(capacity));
    h->capacity = capacity;
    if (!exit_routine_registered.exchange(true, std::memory_order_acq_rel)) {
        platform::at_exit(&free_pool_memory_at_exit);
    }
    return h;
}

// A list twice as long holding the same addresses and wait states; null
// (old list untouched) on exhaustion.
list_header* grow(list_header* old_header) noexcept {
    std::uint32_t new_capacity = old_header->capacity * 2;
    TARVIK_ASSERT_MSG(new_capacity >= old_header->capacity, "new_capacity >= old_header->capacity");
    list_header* h = new_list(new_capacity);
    if (h == nullptr) return nullptr;
    h->size = old_header->size;
    std::memcpy(static_cast<void*>(addresses(h)), static_cast<const void*>(addresses(old_header)),
                old_header->size * sizeof(void*));
    std::memcpy(static_cast<void*>(states(h)), static_cast<const void*>(states(old_header)),
                old_header->capacity * sizeof(wait_state*));
    return h;
}

wait_state* new_wait_state(std::uint32_t index) noexcept {
    if (platform::allocation_should_fail()) return nullptr;
    auto* w = new (std::nothrow) wait_state;
    if (w == nullptr) return nullptr;
    w->index = index;
    platform::init(w->cond);
    return w;
}

}  // namespace

void* short_lock(std::size_t hash) noexcept {
    lock_entry& e = pool[hash & index_mask];
    platform::lock(e.lock);
    now_held(e);
    return &e;
}

void* long_lock(std::size_t hash) noexcept { return short_lock(hash); }

void unlock(void* lock_state) noexcept {
    lock_entry& e = entry_of(lock_state);
    about_to_release(e);
    platform::unlock(e.lock);
}

void* allocate_wait_state(void* vls, const volatile void* address) noexcept {
    TARVIK_ASSERT_MSG(vls != nullptr, "vls != 0");
    lock_entry& e = entry_of(vls);
    wait_state* w = find(e.m_header, address);
    if (w == nullptr) {
        list_header* h = e.m_header;
        if (h == nullptr) {
            h = new_list(initial_capacity);
            if (h == nullptr) return nullptr;
            e.m_header = h;
        } else if (h->size == h->capacity) {
            list_header* bigger = grow(h);
            if (bigger == nullptr) return nullptr;
            platform::release(h);
            e.m_header = h = bigger;
        }
        std::uint32_t index = h->size;
        TARVIK_ASSERT_MSG(index < h->capacity, "index < m_header->capacity");
        wait_state** pw = states(h);
        TARVIK_ASSERT_MSG(pw != nullptr, "p != 0");
        if (pw[index] == nullptr) {
            pw[index] = new_wait_state(index);
            if (pw[index] == nullptr) return nullptr;
        }
        w = pw[index];
        addresses(h)[index] = address;
        h->size = index + 1;
    }
    ++w->ref_count;
    return w;
}

void free_wait_state(void* vls, void* vw) noexcept {
    TARVIK_ASSERT_MSG(vls != nullptr, "vls != 0");
    if (vw == nullptr) return;
    lock_entry& e = entry_of(vls);
    auto* w = static_cast<wait_state*>(vw);
    if (--w->ref_count != 0) return;

    list_header* h = e.m_header;
    TARVIK_ASSERT_MSG(h != nullptr, "m_header != 0");
    std::uint32_t index = w->index;
    TARVIK_ASSERT_MSG(index < h->size, "index < m_header->size");
    wait_state** pw = states(h);
    const volatile void** addr = addresses(h);
    TARVIK_ASSERT_MSG(pw[index] == w, "pw[index] == w");
    std::uint32_t last = h->size - 1;
    if (index != last) {
        // Keep the used slots dense: the last address moves into the hole and
        // the freed state goes to the end, where it waits for reuse.
        addr[index] = addr[last];
        pw[index] = pw[last];
        pw[last] = w;
        pw[index]->index = index;
        w->index = last;
    }
    addr[last] = nullptr;
    h->size = last;
    if (e.free_memory) release_memory(e);
}

void wait(void* vls, void* vw) noexcept {
    TARVIK_ASSERT_MSG(vls != nullptr, "vls != 0");
    lock_entry& e = entry_of(vls);
    about_to_release(e);
    if (vw != nullptr) {
        platform::sleep(static_cast<wait_state*>(vw)->cond, e.lock);
    } else {
        // No wait state could be allocated: poll instead of sleeping.
        platform::unlock(e.lock);
        platform::yield();
        platform::lock(e.lock);
    }
    now_held(e);
}

void notify_one(void* vls, const volatile void* address) noexcept {
    TARVIK_ASSERT_MSG(vls != nullptr, "vls != 0");
    if (wait_state* w = find(entry_of(vls).m_header, address)) platform::wake_one(w->cond);
}

void notify_all(void* vls, const volatile void* address) noexcept {
    TARVIK_ASSERT_MSG(vls != nullptr, "vls != 0");
    if (wait_state* w = find(entry_of(vls).m_header, address)) platform::wake_all(w->cond);
}

void thread_fence() noexcept { std::atomic_thread_fence(std::memory_order_seq_cst); }

void signal_fence() noexcept { std::atomic_signal_fence(std::memory_order_seq_cst); }

const char* check_list(const lock_entry& entry) noexcept {
    list_header* h = entry.m_header;
    if (h == nullptr) return nullptr;
    if (h->size > h->capacity) return "size <= capacity";
    const volatile void** addr = addresses(h);
    wait_state** pw = states(h);
    for (std::uint32_t i = 0; i < h->size; ++i) {
        if (addr[i] == nullptr) return "used address slots are non-null";
        for (std::uint32_t j = 0; j < i; ++j) {
            if (addr[j] == addr[i]) return "used addresses are distinct";
        }
        if (pw[i] == nullptr || pw[i]->index != i) return "state[i]->index == i";
    }
    bool seen_null = false;
    for (std::uint32_t i = h->size; i < h->capacity; ++i) {
        if (addr[i] != nullptr) return "unused address slots are null";
        if (pw[i] == nullptr) {
            seen_null = true;
        } else if (seen_null) {
            return "kept states form a prefix";
        } else if (pw[i]->ref_count != 0) {
            return "kept states have no references";
        }
    }
    return nullptr;
}

}  // namespace tarvik::atomics::detail::lock_pool
