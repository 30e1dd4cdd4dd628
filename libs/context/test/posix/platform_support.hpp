// What the context tests and benchmarks take from the platform, here POSIX:
// memory from mmap, the page size, and the callee-saved registers of the
// calling convention. `mapped_stack`: a stack with one inaccessible guard
// page below it, so an overflow faults instead of silently overwriting a
// neighbour.
#ifndef TARVIK_LIBS_CONTEXT_TEST_PLATFORM_SUPPORT_HPP
#define TARVIK_LIBS_CONTEXT_TEST_PLATFORM_SUPPORT_HPP

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdio>

#include <tarvik/context/stack_traits.hpp>

class mapped_stack {
public:
    explicit mapped_stack(std::size_t usable = tarvik::context::stack_traits::default_size())
        : page_(tarvik::context::stack_traits::page_size()), usable_((usable + page_ - 1) / page_ * page_) {
        void* base = ::mmap(nullptr, usable_ + page_, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED || ::mprotect(base, page_, PROT_NONE) != 0) {
            std::perror("mapped_stack");
            std::abort();
        }
        base_ = static_cast<unsigned char*>(base);
    }
    ~mapped_stack() { ::munmap(base_, usable_ + page_); }
    mapped_stack(const mapped_stack&) = delete;
    mapped_stack& operator=(const mapped_stack&) = delete;

    void* top() const { return base_ + page_ + usable_; }
    void* bottom() const { return base_ + page_; }
    std::size_t size() const { return usable_; }
    bool contains(const void* p) const {
        auto* byte = static_cast<const unsigned char*>(p);
        return byte >= base_ + page_ && byte < base_ + page_ + usable_;
    }

private:
    std::size_t page_;
    std::size_t usable_;
    unsigned char* base_ = nullptr;
};

// The page size as the system reports it, asked directly.
inline std::size_t system_page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// Read-write memory at exactly [at, at + bytes), or nothing when that range
// is taken in this process.
class fixed_mapping {
public:
    fixed_mapping(void* at, std::size_t bytes) : bytes_(bytes) {
        void* mapped = ::mmap(at, bytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (mapped == at) {
            base_ = mapped;
        } else if (mapped != MAP_FAILED) {
            ::munmap(mapped, bytes);
        }
    }
    ~fixed_mapping() {
        if (base_ != nullptr) ::munmap(base_, bytes_);
    }
    fixed_mapping(const fixed_mapping&) = delete;
    fixed_mapping& operator=(const fixed_mapping&) = delete;

    bool mapped() const { return base_ != nullptr; }

private:
    std::size_t bytes_;
    void* base_ = nullptr;
};

// The size of a new context's saved record.
inline constexpr std::size_t new_record_bytes = 64;

// The callee-saved general registers of the System V conventions.
#if defined(__x86_64__)
// rbx, rbp, r12, r13, r14, r15
inline constexpr std::size_t callee_saved_count = 6;
#else
// ebx, ebp, esi, edi
inline constexpr std::size_t callee_saved_count = 4;
#endif

#endif
