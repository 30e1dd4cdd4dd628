// A stack for an execution context, laid out as the system lays out a
// thread's stack: committed whole above a guard area of one reserved page
// and one guard page, so that an overflow is caught as one. (Committed whole
// because Wine cannot grow a stack through a guard page.)
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_WIN32_CONTEXT_STACK_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_WIN32_CONTEXT_STACK_HPP

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

class context_stack {
public:
    explicit context_stack(std::size_t usable) {
        SYSTEM_INFO system;
        ::GetSystemInfo(&system);
        page_ = system.dwPageSize;
        usable_ = (usable + page_ - 1) / page_ * page_;
        base_ = static_cast<unsigned char*>(::VirtualAlloc(nullptr, size(), MEM_RESERVE, PAGE_NOACCESS));
        if (base_ == nullptr ||
            ::VirtualAlloc(base_ + page_, page_, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD) == nullptr ||
            ::VirtualAlloc(base_ + 2 * page_, usable_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
            std::fprintf(stderr, "context_stack: VirtualAlloc failed with %lu\n", ::GetLastError());
            std::abort();
        }
    }
    ~context_stack() { ::VirtualFree(base_, 0, MEM_RELEASE); }
    context_stack(context_stack const&) = delete;
    context_stack& operator=(context_stack const&) = delete;

    void* top() const { return base_ + size(); }
    // The whole allocation, guard area included: the size a context is made
    // with, so that its deallocation stack is the allocation's base.
    std::size_t size() const { return usable_ + 2 * page_; }

private:
    std::size_t page_;
    std::size_t usable_;
    unsigned char* base_ = nullptr;
};

#endif
