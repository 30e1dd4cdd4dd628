#include "x86_instruction.hpp"

namespace tarvik::monitor_platform {
namespace {

// The escape byte of the two-byte opcodes.
constexpr unsigned char two_byte_escape = 0x0F;

// ModRM: mod 3 means the operand is a register.
constexpr unsigned modrm_register = 3;

struct prefix_set {
    std::size_t count = 0;  // bytes before the opcode
};

bool is_legacy_prefix(unsigned char b) noexcept {
    switch (b) {
        case 0xF0: case 0xF2: case 0xF3:                                  // lock, repeat
        case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segments
        case 0x66: case 0x67:                                              // sizes
            return true;
        default: return false;
    }
}

prefix_set read_prefixes(unsigned char const* code, std::size_t length, bool long_mode) noexcept {
    prefix_set p;
    for (; p.count < length; ++p.count) {
        unsigned char const b = code[p.count];
        if (long_mode && (b & 0xF0) == 0x40) continue;  // REX
        if (!is_legacy_prefix(b)) break;
    }
    return p;
}

struct modrm_fields {
    unsigned mod, reg, rm;
};
modrm_fields split_modrm(unsigned char byte) noexcept {
    unsigned const b = byte;
    return {b >> 6u, (b >> 3u) & 7u, b & 7u};
}

bool is_privileged_two_byte(unsigned char const* code, std::size_t length) noexcept {
    switch (code[0]) {
        case 0x06:                                  // clts
        case 0x07:                                  // sysret
        case 0x08: case 0x09:                       // invd, wbinvd
        case 0x20: case 0x21: case 0x22: case 0x23: // mov to or from control and debug registers
        case 0x30: case 0x31: case 0x32: case 0x33: // wrmsr, rdtsc, rdmsr, rdpmc
        case 0x35:                                  // sysexit
            return true;
        default: break;
    }
    if ((code[0] != 0x00 && code[0] != 0x01) || length < 2) return false;
    modrm_fields const m = split_modrm(code[1]);
    if (code[0] == 0x00) return m.reg <= 3;  // sldt, str, lldt, ltr
    if (m.mod != modrm_register) return m.reg != 5;  // sgdt, sidt, lgdt, lidt, smsw, lmsw, invlpg
    return m.reg == 4 || m.reg == 6 ||               // smsw, lmsw
           code[1] == 0xD1 || code[1] == 0xF8 || code[1] == 0xF9;  // xsetbv, swapgs, rdtscp
}

}  // namespace

bool is_privileged_instruction(unsigned char const* code, std::size_t length, bool long_mode) noexcept {
    prefix_set const p = read_prefixes(code, length, long_mode);
    if (p.count >= length) return false;
    unsigned char const opcode = code[p.count];
    switch (opcode) {
        case 0xF4:                                   // hlt
        case 0xFA: case 0xFB:                        // cli, sti
        case 0x6C: case 0x6D: case 0x6E: case 0x6F:  // ins, outs
        case 0xE4: case 0xE5: case 0xE6: case 0xE7:  // in, out with an immediate port
        case 0xEC: case 0xED: case 0xEE: case 0xEF:  // in, out through dx
            return true;
        case two_byte_escape:
            return p.count + 1 < length && is_privileged_two_byte(code + p.count + 1, length - p.count - 1);
        default: return false;
    }
}

}  // namespace tarvik::monitor_platform
