#include "x86_instruction.hpp"

namespace tarvik::monitor_platform {
namespace {

// Prefix bytes.
constexpr unsigned char operand_size_prefix = 0x66;
constexpr unsigned char address_size_prefix = 0x67;
constexpr unsigned char fs_prefix = 0x64;
constexpr unsigned char gs_prefix = 0x65;
constexpr unsigned char two_byte_escape = 0x0F;

// REX prefix bits (64-bit code only).
constexpr unsigned rex_w = 0x8;  // 64-bit operand
constexpr unsigned rex_x = 0x2;  // extends the SIB index
constexpr unsigned rex_b = 0x1;  // extends ModRM rm / SIB base

// ModRM and SIB special values.
constexpr unsigned modrm_register = 3;   // mod: the operand is a register
constexpr unsigned rm_sib = 4;           // rm: a SIB byte follows
constexpr unsigned rm_displacement = 5;  // rm with mod 0: disp32 (RIP-relative in 64-bit code)
constexpr unsigned sib_no_index = 4;
constexpr unsigned sib_no_base = 5;  // with mod 0: disp32 instead of a base

// The DIV and IDIV instructions: opcode F6 (byte) or F7, ModRM reg field 6 or 7.
constexpr unsigned char divide_byte_opcode = 0xF6;
constexpr unsigned char divide_opcode = 0xF7;
constexpr unsigned divide_unsigned = 6;
constexpr unsigned divide_signed = 7;

struct prefix_set {
    std::size_t count = 0;  // bytes before the opcode
    bool operand_16 = false;
    bool address_override = false;
    bool fs_or_gs = false;
    unsigned rex = 0;
};

bool is_legacy_prefix(unsigned char b) noexcept {
    switch (b) {
        case 0xF0:
        case 0xF2:
        case 0xF3:  // lock, repeat
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0x64:
        case 0x65:  // segments
        case 0x66:
        case 0x67:  // sizes
            return true;
        default:
            return false;
    }
}

prefix_set read_prefixes(unsigned char const* code, std::size_t length, bool long_mode) noexcept {
    prefix_set p;
    for (; p.count < length; ++p.count) {
        unsigned char const b = code[p.count];
        if (long_mode && (b & 0xF0) == 0x40) {
            p.rex = b & 0x0F;
            continue;
        }
        if (!is_legacy_prefix(b)) break;
        p.rex = 0;  // a REX prefix counts only right before the opcode
        if (b == operand_size_prefix) p.operand_16 = true;
        if (b == address_size_prefix) p.address_override = true;
        if (b == fs_prefix || b == gs_prefix) p.fs_or_gs = true;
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
        case 0x06:  // clts
        case 0x07:  // sysret
        case 0x08:
        case 0x09:  // invd, wbinvd
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:  // mov to or from control and debug registers
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:  // wrmsr, rdtsc, rdmsr, rdpmc
        case 0x35:  // sysexit
            return true;
        default:
            break;
    }
    if ((code[0] != 0x00 && code[0] != 0x01) || length < 2) return false;
    modrm_fields const m = split_modrm(code[1]);
    if (code[0] == 0x00) return m.reg <= 3;          // sldt, str, lldt, ltr
    if (m.mod != modrm_register) return m.reg != 5;  // sgdt, sidt, lgdt, lidt, smsw, lmsw, invlpg
    return m.reg == 4 || m.reg == 6 ||               // smsw, lmsw
           code[1] == 0xD1 || code[1] == 0xF8 || code[1] == 0xF9;  // xsetbv, swapgs, rdtscp
}

std::int32_t little_endian_32(unsigned char const* p) noexcept {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8u |
        static_cast<std::uint32_t>(p[2]) << 16u | static_cast<std::uint32_t>(p[3]) << 24u);
}

// The address of a memory operand whose ModRM byte is at `at`; false when
// it cannot be computed from the registers alone.
bool memory_operand_address(divide_context const& c, prefix_set const& p, std::size_t at,
                            std::uintptr_t* address) noexcept {
    if (p.fs_or_gs || (p.address_override && !c.long_mode)) return false;
    modrm_fields const m = split_modrm(c.code[at++]);
    unsigned const extend_base = (p.rex & rex_b) != 0 ? 8u : 0u;
    std::uintptr_t sum = 0;
    bool rip_relative = false;
    bool displacement_32 = m.mod == 2;
    if (m.rm == rm_sib) {
        if (at >= c.length) return false;
        unsigned char const sib = c.code[at++];
        unsigned const scale = sib >> 6u;
        unsigned const index = ((sib >> 3u) & 7u) | ((p.rex & rex_x) != 0 ? 8u : 0u);
        unsigned const base = sib & 7u;
        if (index != sib_no_index) sum += c.registers[index] << scale;
        if (base == sib_no_base && m.mod == 0) {
            displacement_32 = true;
        } else {
            sum += c.registers[base | extend_base];
        }
    } else if (m.rm == rm_displacement && m.mod == 0) {
        displacement_32 = true;
        rip_relative = c.long_mode;
    } else {
        sum += c.registers[m.rm | extend_base];
    }
    if (m.mod == 1) {
        if (at >= c.length) return false;
        sum +=
            static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<signed char>(c.code[at++])));
    } else if (displacement_32) {
        if (at + 4 > c.length) return false;
        sum += static_cast<std::uintptr_t>(static_cast<std::intptr_t>(little_endian_32(c.code + at)));
        at += 4;
    }
    // DIV and IDIV have no immediate: the instruction ends here.
    if (rip_relative) sum += c.instruction_address + at;
    if (p.address_override) sum &= 0xFFFFFFFFu;
    *address = sum;
    return true;
}

}  // namespace

bool is_privileged_instruction(unsigned char const* code, std::size_t length, bool long_mode) noexcept {
    prefix_set const p = read_prefixes(code, length, long_mode);
    if (p.count >= length) return false;
    unsigned char const opcode = code[p.count];
    switch (opcode) {
        case 0xF4:  // hlt
        case 0xFA:
        case 0xFB:  // cli, sti
        case 0x6C:
        case 0x6D:
        case 0x6E:
        case 0x6F:  // ins, outs
        case 0xE4:
        case 0xE5:
        case 0xE6:
        case 0xE7:  // in, out with an immediate port
        case 0xEC:
        case 0xED:
        case 0xEE:
        case 0xEF:  // in, out through dx
            return true;
        case two_byte_escape:
            return p.count + 1 < length && is_privileged_two_byte(code + p.count + 1, length - p.count - 1);
        default:
            return false;
    }
}

divisor_kind divisor_of_divide(divide_context const& c) noexcept {
    prefix_set const p = read_prefixes(c.code, c.length, c.long_mode);
    std::size_t const at = p.count;
    if (at + 1 >= c.length) return divisor_kind::unknown;
    unsigned char const opcode = c.code[at];
    if (opcode != divide_byte_opcode && opcode != divide_opcode) return divisor_kind::unknown;
    modrm_fields const m = split_modrm(c.code[at + 1]);
    if (m.reg != divide_unsigned && m.reg != divide_signed) return divisor_kind::unknown;

    std::size_t const size = opcode == divide_byte_opcode ? 1
                             : (p.rex & rex_w) != 0       ? 8
                             : p.operand_16               ? 2
                                                          : 4;
    std::uint64_t value = 0;
    if (m.mod == modrm_register) {
        if (size == 1 && p.rex == 0 && m.rm >= 4) {
            value = c.registers[m.rm - 4] >> 8u;  // ah, ch, dh, bh
        } else {
            value = c.registers[m.rm | ((p.rex & rex_b) != 0 ? 8u : 0u)];
        }
    } else {
        std::uintptr_t address = 0;
        if (c.read_memory == nullptr || !memory_operand_address(c, p, at + 1, &address) ||
            !c.read_memory(address, &value, size))
            return divisor_kind::unknown;
    }
    if (size < 8) value &= (std::uint64_t{1} << (8 * size)) - 1;
    return value == 0 ? divisor_kind::zero : divisor_kind::not_zero;
}

}  // namespace tarvik::monitor_platform
