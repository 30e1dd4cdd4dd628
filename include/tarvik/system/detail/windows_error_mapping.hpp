// tarvik/system/detail/windows_error_mapping.hpp
//
// The portable condition of a Windows error number (GetLastError values and
// HRESULTs wrapping them). A pure function: the Windows build of the system
// category uses it, and it is tested on every platform.
#ifndef TARVIK_SYSTEM_DETAIL_WINDOWS_ERROR_MAPPING_HPP
#define TARVIK_SYSTEM_DETAIL_WINDOWS_ERROR_MAPPING_HPP

#include <cerrno>

namespace tarvik::system::detail {

// The facility of an HRESULT that wraps a Win32 error number.
constexpr int facility_win32 = 7;

struct windows_condition {
    int value;     // generic errno value when `generic`, else the Windows number
    bool generic;  // true: the value belongs to the generic category
};

// Strips the HRESULT wrapping of a Win32 error number: a negative value whose
// facility field (bits 16..28) is FACILITY_WIN32 becomes its low 16 bits.
constexpr int unwrap_win32_hresult(int value) noexcept {
    if (value < 0 && ((value >> 16) & 0x1FFF) == facility_win32) return value & 0xFFFF;
    return value;
}

// The errno value for a Windows error number, or -1 when the table has none.
constexpr int windows_error_to_errno(int ev) noexcept {
    switch (ev) {
        case 0:
            return 0;
        case 2:
        case 3:
            return ENOENT;
        case 10004:
            return EINTR;
        case 25:
        case 29:
        case 30:
        case 110:
        case 1011:
        case 1012:
        case 1013:
            return EIO;
        case 10009:
            return EBADF;
        case 21:
        case 1237:
            return EAGAIN;
        case 8:
        case 14:
            return ENOMEM;
        case 5:
        case 12:
        case 16:
        case 19:
        case 32:
        case 82:
        case 998:
        case 10013:
            return EACCES;
        case 10014:
            return EFAULT;
        case 142:
        case 170:
        case 2401:
        case 2404:
            return EBUSY;
        case 80:
        case 183:
            return EEXIST;
        case 17:
            return EXDEV;
        case 15:
        case 20:
        case 55:
            return ENODEV;
        case 6:
        case 123:
        case 131:
        case 267:
        case 10022:
            return EINVAL;
        case 4:
        case 10024:
            return EMFILE;
        case 39:
        case 112:
            return ENOSPC;
        case 111:
        case 10063:
            return ENAMETOOLONG;
        case 33:
        case 212:
            return ENOLCK;
        case 1:
            return ENOSYS;
        case 145:
            return ENOTEMPTY;
        case 10048:
            return EADDRINUSE;
        case 10049:
            return EADDRNOTAVAIL;
        case 10047:
            return EAFNOSUPPORT;
        case 10037:
            return EALREADY;
        case 995:
            return ECANCELED;
        case 1236:
        case 10053:
            return ECONNABORTED;
        case 10061:
            return ECONNREFUSED;
        case 10054:
            return ECONNRESET;
        case 10039:
            return EDESTADDRREQ;
        case 10065:
            return EHOSTUNREACH;
        case 10036:
            return EINPROGRESS;
        case 10056:
            return EISCONN;
        case 10040:
            return EMSGSIZE;
        case 10050:
            return ENETDOWN;
        case 10052:
            return ENETRESET;
        case 10051:
            return ENETUNREACH;
        case 10055:
            return ENOBUFS;
        case 10042:
            return ENOPROTOOPT;
        case 10057:
            return ENOTCONN;
        case 10038:
            return ENOTSOCK;
        case 10045:
            return EOPNOTSUPP;
        case 10043:
            return EPROTONOSUPPORT;
        case 10041:
            return EPROTOTYPE;
        case 10060:
            return ETIMEDOUT;
        case 10035:
            return EWOULDBLOCK;
        default:
            return -1;
    }
}

// The condition of a Windows error number: a table hit gives the generic
// value; otherwise the (unwrapped) number stays in the system category.
constexpr windows_condition windows_error_condition(int value) noexcept {
    int const ev = unwrap_win32_hresult(value);
    int const mapped = windows_error_to_errno(ev);
    return mapped >= 0 ? windows_condition{mapped, true} : windows_condition{ev, false};
}

}  // namespace tarvik::system::detail

#endif  // TARVIK_SYSTEM_DETAIL_WINDOWS_ERROR_MAPPING_HPP
