// The random sources of Linux: the getrandom(2) call and the /dev/urandom
// device file. Both draw from the kernel's cryptographic generator; neither
// blocks once the generator has been seeded at boot.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "../failure_seam.hpp"
#include "../platform.hpp"

namespace tarvik::random::platform {

const int no_more_providers = ENOENT;
const int name_too_long = ENAMETOOLONG;
const int unknown_provider = ENODEV;
const int wrong_provider_type = EINVAL;

namespace {

enum source_type : std::uint32_t {
    kernel_call = 1,  // getrandom(2), no descriptor
    device_file = 2,  // read(2) from a fixed device path
};

struct source_entry {
    const char* name;  // the token; for device files also the fixed path opened
    source_type type;
};

// The table of sources. A token selects an entry by exact name; the only path
// ever opened is the one written here.
constexpr source_entry sources[] = {
    {"getrandom", kernel_call},
    {"/dev/urandom", device_file},
};

struct open_source {
    source_type type;
    int fd;  // device files only; -1 otherwise
};

open_source* as_source(provider_handle handle) noexcept { return reinterpret_cast<open_source*>(handle); }

int fill_from_kernel_call(unsigned char* p, std::size_t size) noexcept {
    while (size != 0) {
        const ssize_t n = getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int fill_from_device(int fd, unsigned char* p, std::size_t size) noexcept {
    while (size != 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // a random device never ends
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

int enumerate_provider(std::size_t index, char* name, std::size_t* name_capacity,
                       std::uint32_t* type) noexcept {
    if (index >= sizeof sources / sizeof sources[0]) return no_more_providers;
    const std::size_t needed = std::strlen(sources[index].name) + 1;
    if (needed > *name_capacity) {
        *name_capacity = needed;
        return name_too_long;
    }
    std::memcpy(name, sources[index].name, needed);
    *type = sources[index].type;
    return 0;
}

int acquire_provider(const char* name, std::size_t name_length, std::uint32_t type,
                     provider_handle* handle) noexcept {
    if (int error = seam::take_injected(operation::acquire)) return error;
    const source_entry* found = nullptr;
    for (const source_entry& entry : sources) {
        if (std::strlen(entry.name) == name_length && std::memcmp(entry.name, name, name_length) == 0) {
            found = &entry;
        }
    }
    if (found == nullptr) return unknown_provider;
    if (found->type != type) return wrong_provider_type;

    int fd = -1;
    if (found->type == device_file) {
        fd = open(found->name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno;
    }
    auto* source = new (std::nothrow) open_source{found->type, fd};
    if (source == nullptr) {
        if (fd >= 0) close(fd);
        return ENOMEM;
    }
    *handle = reinterpret_cast<provider_handle>(source);
    return 0;
}

int read_random(provider_handle handle, void* buffer, std::size_t size) noexcept {
    if (int error = seam::take_injected(operation::read)) return error;
    const open_source* source = as_source(handle);
    auto* p = static_cast<unsigned char*>(buffer);
    return source->type == kernel_call ? fill_from_kernel_call(p, size)
                                       : fill_from_device(source->fd, p, size);
}

int release_provider(provider_handle handle) noexcept {
    open_source* source = as_source(handle);
    int result = 0;
    // Linux frees the descriptor even when close reports an error, so the
    // handle is gone either way; the error is still the caller's to know.
    if (source->fd >= 0 && close(source->fd) != 0) result = errno;
    delete source;
    if (int error = seam::take_injected(operation::release)) return error;
    return result;
}

}  // namespace tarvik::random::platform
