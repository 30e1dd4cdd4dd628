// A test upstream that logs every call and can be told to fail, so tests
// check the exact requests a resource makes and that it returns everything.
#ifndef TARVIK_CONTAINER_TEST_PMR_RECORDING_RESOURCE_HPP
#define TARVIK_CONTAINER_TEST_PMR_RECORDING_RESOURCE_HPP

#include <tarvik/container/pmr/memory_resource.hpp>

#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace pmr_test {

namespace pmr = tarvik::container::pmr;

// Sizes derived from the word size, as the resources lay out their headers.
constexpr std::size_t word = sizeof(void*);
constexpr std::size_t max_align = 2 * word;  // 8 on i386, 16 on x86-64

struct call {
    bool allocate;  // false: deallocate
    std::size_t bytes;
    std::size_t alignment;
    void* pointer;
    bool operator==(const call&) const = default;
};

// Thread-safe, so a synchronized resource can share it between threads.
class recording_resource final : public pmr::memory_resource {
public:
    ~recording_resource() override {
        for (auto& [p, block] : m_live) backing()->deallocate(p, block.bytes, block.alignment);
    }

    std::vector<call> calls() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    std::vector<call> allocations() const { return filtered(true); }
    std::vector<call> deallocations() const { return filtered(false); }
    std::size_t live_blocks() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_live.size();
    }
    // Mismatched or unknown deallocations seen so far.
    std::size_t mismatches() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_mismatches;
    }
    // The next `count` allocations throw std::bad_alloc.
    void fail_next(int count = 1) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_failures = count;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.clear();
    }

protected:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_failures > 0) {
            --m_failures;
            m_calls.push_back({true, bytes, alignment, nullptr});
            throw std::bad_alloc();
        }
        void* p = backing()->allocate(bytes, alignment);
        m_live[p] = {bytes, alignment};
        m_calls.push_back({true, bytes, alignment, p});
        return p;
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back({false, bytes, alignment, p});
        auto it = m_live.find(p);
        if (it == m_live.end() || it->second.bytes != bytes || it->second.alignment != alignment) {
            ++m_mismatches;
            return;
        }
        m_live.erase(it);
        backing()->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const pmr::memory_resource& other) const noexcept override { return this == &other; }

private:
    struct block {
        std::size_t bytes;
        std::size_t alignment;
    };
    // The memory itself comes from the library's new/delete resource.
    static pmr::memory_resource* backing() { return pmr::new_delete_resource(); }

    std::vector<call> filtered(bool allocate) const {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<call> out;
        for (const call& c : m_calls) {
            if (c.allocate == allocate) out.push_back(c);
        }
        return out;
    }

    mutable std::mutex m_lock;
    std::vector<call> m_calls;
    std::map<void*, block> m_live;
    std::size_t m_mismatches = 0;
    int m_failures = 0;
};

// Just the sizes of a list of calls, in order.
inline std::vector<std::size_t> sizes_of(const std::vector<call>& calls) {
    std::vector<std::size_t> out;
    for (const call& c : calls) out.push_back(c.bytes);
    return out;
}

}  // namespace pmr_test

#endif
