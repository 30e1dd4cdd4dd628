// One draw of the device against a raw CryptGenRandom of 4 bytes on a
// context of the same provider, in the same process; prints the ratio.
#include <tarvik/random.hpp>

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>

#include "alternating_ratio.hpp"

int main() {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextA(&provider, nullptr, tarvik::random::default_token, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
        std::printf("no provider: %lu\n", GetLastError());
        return 1;
    }
    tarvik::random::random_device device;
    volatile unsigned sink = 0;
    tarvik_bench::alternating_ratio(
        "tarvik random_device draw", [&] { sink = device(); }, "CryptGenRandom, 4 bytes",
        [&] {
            unsigned value = 0;
            CryptGenRandom(provider, sizeof value, reinterpret_cast<BYTE*>(&value));
            sink = value;
        });
    CryptReleaseContext(provider, 0);
    return 0;
}
