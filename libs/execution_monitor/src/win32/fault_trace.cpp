// Walking the faulting thread's stack from the exception's context.
#include "fault_trace.hpp"

#include <cstring>

namespace tarvik::monitor_platform {
namespace {

bool inside(std::uintptr_t address, std::uintptr_t low, std::uintptr_t high, std::size_t bytes) noexcept {
    return address >= low && address < high && high - address >= bytes;
}

}  // namespace

#if defined(_WIN64)

namespace {

// The frame register that the function's unwind information locates its
// frame through (0: none), read from the image's UNWIND_INFO: version and
// flags, prologue size, count of codes, then frame register (low four bits)
// and offset.
unsigned frame_register(DWORD64 image_base, PRUNTIME_FUNCTION entry) noexcept {
    auto const* info = reinterpret_cast<unsigned char const*>(image_base + entry->UnwindData);
    return info[3] & 0x0F;
}

// The context's integer registers in their encoding order (RAX, RCX, RDX,
// RBX, RSP, RBP, RSI, RDI, R8 ... R15), which the context stores in a row.
DWORD64 register_value(CONTEXT const& context, unsigned number) noexcept {
    DWORD64 value;
    std::memcpy(&value, reinterpret_cast<unsigned char const*>(&context.Rax) + number * sizeof(DWORD64),
                sizeof value);
    return value;
}

}  // namespace

std::size_t capture_fault_trace(CONTEXT const& context, std::uintptr_t stack_base, void const** frames,
                                std::size_t capacity) noexcept {
    CONTEXT walk = context;
    std::uintptr_t const low = walk.Rsp;
    std::size_t count = 0;
    while (count < capacity && walk.Rip != 0) {
        frames[count++] = reinterpret_cast<void const*>(walk.Rip);
        DWORD64 const previous_sp = walk.Rsp;
        if (!inside(walk.Rsp, low, stack_base, sizeof(DWORD64))) break;
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION const entry = ::RtlLookupFunctionEntry(walk.Rip, &image_base, nullptr);
        if (entry == nullptr) {
            // A leaf function without unwind information: its return address
            // is at the stack pointer.
            std::memcpy(&walk.Rip, reinterpret_cast<void const*>(walk.Rsp), sizeof walk.Rip);
            walk.Rsp += sizeof(DWORD64);
        } else {
            // A frame located through a frame register must lie on the stack.
            if (unsigned const reg = frame_register(image_base, entry);
                reg != 0 && !inside(register_value(walk, reg), low, stack_base, sizeof(DWORD64)))
                break;
            PVOID handler_data = nullptr;
            DWORD64 establisher = 0;
            ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, walk.Rip, entry, &walk, &handler_data,
                               &establisher, nullptr);
        }
        if (walk.Rsp <= previous_sp) break;  // no progress: a broken stack
    }
    return count;
}

#else

std::size_t capture_fault_trace(CONTEXT const& context, std::uintptr_t stack_base, void const** frames,
                                std::size_t capacity) noexcept {
    std::uintptr_t const low = context.Esp;
    std::size_t count = 0;
    if (capacity == 0) return 0;
    frames[count++] = reinterpret_cast<void const*>(static_cast<std::uintptr_t>(context.Eip));
    // Each frame: the caller's frame pointer, then the return address.
    std::uintptr_t frame = context.Ebp;
    while (count < capacity && inside(frame, low, stack_base, 2 * sizeof(std::uintptr_t))) {
        std::uintptr_t words[2];
        std::memcpy(words, reinterpret_cast<void const*>(frame), sizeof words);
        if (words[1] == 0) break;
        frames[count++] = reinterpret_cast<void const*>(words[1]);
        if (words[0] <= frame) break;  // frames lie ever higher on the stack
        frame = words[0];
    }
    return count;
}

#endif

}  // namespace tarvik::monitor_platform
