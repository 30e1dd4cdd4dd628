// The random sources of Windows: the cryptographic service providers, listed
// by CryptEnumProvidersA and opened by name and type with an ephemeral
// context (CRYPT_VERIFYCONTEXT: no key container is needed or created;
// CRYPT_SILENT: the provider never shows user interface).
#include <windows.h>
#include <wincrypt.h>

#include <climits>
#include <cstring>

#include "../failure_seam.hpp"
#include "../platform.hpp"

namespace tarvik::random::platform {

const int no_more_providers = ERROR_NO_MORE_ITEMS;
const int name_too_long = ERROR_MORE_DATA;
const int unknown_provider = static_cast<int>(NTE_KEYSET_NOT_DEF);
const int wrong_provider_type = static_cast<int>(NTE_PROV_TYPE_NO_MATCH);

namespace {

constexpr DWORD ephemeral_silent_context = CRYPT_VERIFYCONTEXT | CRYPT_SILENT;

int last_error() noexcept { return static_cast<int>(::GetLastError()); }

DWORD clamp_to_dword(std::size_t n) noexcept { return n > MAXDWORD ? MAXDWORD : static_cast<DWORD>(n); }

}  // namespace

int enumerate_provider(std::size_t index, char* name, std::size_t* name_capacity,
                       std::uint32_t* type) noexcept {
    if (index > MAXDWORD) return no_more_providers;
    DWORD size = clamp_to_dword(*name_capacity);
    DWORD provider_type = 0;
    if (!::CryptEnumProvidersA(static_cast<DWORD>(index), nullptr, 0, &provider_type, name, &size)) {
        int const error = last_error();
        if (error == name_too_long) *name_capacity = size;
        return error;
    }
    *type = provider_type;
    return 0;
}

int acquire_provider(const char* name, std::size_t name_length, std::uint32_t type,
                     provider_handle* handle) noexcept {
    if (int error = seam::take_injected(operation::acquire)) return error;
    // The system reads the name up to its first NUL: a name with a NUL inside
    // would open the provider named by its beginning. An empty name would
    // open the default provider, but names none.
    if (name_length == 0 || std::memchr(name, '\0', name_length) != nullptr) return unknown_provider;
    HCRYPTPROV provider = 0;
    if (!::CryptAcquireContextA(&provider, nullptr, name, type, ephemeral_silent_context))
        return last_error();
    *handle = provider;
    return 0;
}

int read_random(provider_handle handle, void* buffer, std::size_t size) noexcept {
    if (int error = seam::take_injected(operation::read)) return error;
    auto* p = static_cast<BYTE*>(buffer);
    while (size != 0) {  // one call unless the request exceeds a DWORD
        DWORD const chunk = clamp_to_dword(size);
        if (!::CryptGenRandom(handle, chunk, p)) return last_error();
        p += chunk;
        size -= chunk;
    }
    return 0;
}

int release_provider(provider_handle handle) noexcept {
    int result = 0;
    if (!::CryptReleaseContext(handle, 0)) result = last_error();
    if (int error = seam::take_injected(operation::release)) return error;
    return result;
}

}  // namespace tarvik::random::platform
