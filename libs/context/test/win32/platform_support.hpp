// What the context tests and benchmarks take from the platform, here Windows:
// memory from VirtualAlloc, the page size, and the callee-saved registers of
// the calling convention. `mapped_stack`: a stack laid out as the system lays
// out a thread's stack, committed whole above a guard area of one reserved
// page and one guard page, so an overflow faults instead of silently
// overwriting a neighbour. (The stack is committed whole because Wine cannot
// grow a stack through a guard page.)
#ifndef TARVIK_LIBS_CONTEXT_TEST_PLATFORM_SUPPORT_HPP
#define TARVIK_LIBS_CONTEXT_TEST_PLATFORM_SUPPORT_HPP

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <tarvik/context/stack_traits.hpp>

class mapped_stack {
public:
    static constexpr std::size_t guard_pages = 2;  // one reserved, one guard page

    explicit mapped_stack(std::size_t usable = tarvik::context::stack_traits::default_size())
        : page_(tarvik::context::stack_traits::page_size()), usable_((usable + page_ - 1) / page_ * page_) {
        base_ = static_cast<unsigned char*>(
            ::VirtualAlloc(nullptr, usable_ + guard_pages * page_, MEM_RESERVE, PAGE_NOACCESS));
        if (base_ == nullptr ||
            ::VirtualAlloc(base_ + page_, page_, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD) == nullptr ||
            ::VirtualAlloc(bottom(), usable_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
            std::fprintf(stderr, "mapped_stack: VirtualAlloc failed with %lu\n", ::GetLastError());
            std::abort();
        }
    }
    ~mapped_stack() { ::VirtualFree(base_, 0, MEM_RELEASE); }
    mapped_stack(const mapped_stack&) = delete;
    mapped_stack& operator=(const mapped_stack&) = delete;

    void* top() const { return base_ + guard_pages * page_ + usable_; }
    void* bottom() const { return base_ + guard_pages * page_; }
    std::size_t size() const { return usable_; }
    // The whole allocation, guard area included: the size a context is made
    // with, so that its deallocation stack is the allocation's base as the
    // system's stack checks expect.
    void* allocation_base() const { return base_; }
    std::size_t allocation_size() const { return usable_ + guard_pages * page_; }
    bool contains(const void* p) const {
        auto* byte = static_cast<const unsigned char*>(p);
        return byte >= bottom() && byte < static_cast<const unsigned char*>(top());
    }

private:
    std::size_t page_;
    std::size_t usable_;
    unsigned char* base_ = nullptr;
};

// The page size as the system reports it, asked directly.
inline std::size_t system_page_size() {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

// Read-write memory at exactly [at, at + bytes), or nothing when that range
// is taken in this process.
class fixed_mapping {
public:
    fixed_mapping(void* at, std::size_t bytes)
        : base_(::VirtualAlloc(at, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {}
    ~fixed_mapping() {
        if (base_ != nullptr) ::VirtualFree(base_, 0, MEM_RELEASE);
    }
    fixed_mapping(const fixed_mapping&) = delete;
    fixed_mapping& operator=(const fixed_mapping&) = delete;

    bool mapped() const { return base_ != nullptr; }

private:
    void* base_;
};

#if defined(__x86_64__)
// The size of a new context's saved record: the ten callee-saved XMM
// registers make it larger than 64 bytes.
inline constexpr std::size_t new_record_bytes = 0x160;
// rdi, rsi, rbx, rbp, r12-r15, then the low halves of xmm6-xmm15
inline constexpr std::size_t callee_saved_count = 18;
#else
inline constexpr std::size_t new_record_bytes = 64;
// ebx, ebp, esi, edi
inline constexpr std::size_t callee_saved_count = 4;
#endif

#endif
