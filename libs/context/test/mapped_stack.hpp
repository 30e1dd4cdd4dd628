// A stack for tests and benchmarks: anonymous memory from mmap with one
// inaccessible guard page below it, so an overflow faults instead of
// silently overwriting a neighbour.
#ifndef TARVIK_LIBS_CONTEXT_TEST_MAPPED_STACK_HPP
#define TARVIK_LIBS_CONTEXT_TEST_MAPPED_STACK_HPP

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstdio>

#include <tarvik/context/stack_traits.hpp>

class mapped_stack {
public:
    // Rounds the request up to whole pages: with 4096-byte pages, 5000 becomes (5000 + 4095) /
    // 4096 * 4096 = 8192.
    explicit mapped_stack(std::size_t usable = tarvik::context::stack_traits::default_size())
        : page_(tarvik::context::stack_traits::page_size()),
          usable_((usable + page_ - 1) / page_ * page_) {
        // One mapping holds the guard page and the usable pages; MAP_NORESERVE keeps untouched
        // pages from reserving swap.
        void* base = ::mmap(nullptr, usable_ + page_, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // The lowest page becomes the inaccessible guard; if mapping or protecting fails, the
        // error is printed and the process aborts.
        if (base == MAP_FAILED || ::mprotect(base, page_, PROT_NONE) != 0) {
            std::perror("mapped_stack");
            std::abort();
        }
        base_ = static_cast<unsigned char*>(base);
    }
    // Unmaps the guard and the usable pages together, with the same length that was mapped.
    ~mapped_stack() { ::munmap(base_, usable_ + page_); }
    mapped_stack(const mapped_stack&) = delete;
    mapped_stack& operator=(const mapped_stack&) = delete;

    // One past the highest usable byte, where a downward-growing stack starts.
    void* top() const { return base_ + page_ + usable_; }
    void* bottom() const { return base_ + page_; }
    std::size_t size() const { return usable_; }
    // True only for usable bytes: the guard page and top() itself are excluded.
    bool contains(const void* p) const {
        auto* byte = static_cast<const unsigned char*>(p);
        return byte >= base_ + page_ && byte < base_ + page_ + usable_;
    }

private:
    std::size_t page_;
    std::size_t usable_;
    unsigned char* base_ = nullptr;
};

#endif
