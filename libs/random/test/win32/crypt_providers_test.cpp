// The cryptographic service providers behind the Windows layer: the default
// token, the enumeration and its end, names too long for the buffer, and the
// system's error codes for an unknown name, a wrong type and a bad handle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <tarvik/random.hpp>
#include <tarvik/system.hpp>

#include "../../src/platform.hpp"

namespace {

using namespace tarvik::random::platform;

constexpr char base_provider[] = "Microsoft Base Cryptographic Provider v1.0";
constexpr std::uint32_t rsa_full = 1;                              // PROV_RSA_FULL
constexpr std::uint32_t rsa_aes = 24;                              // PROV_RSA_AES
constexpr int no_more_items = 259;                                 // ERROR_NO_MORE_ITEMS
constexpr int more_data = 234;                                     // ERROR_MORE_DATA
constexpr int invalid_parameter = 87;                              // ERROR_INVALID_PARAMETER
constexpr int keyset_not_defined = static_cast<int>(0x80090019u);  // NTE_KEYSET_NOT_DEF
constexpr int type_no_match = static_cast<int>(0x8009001Bu);       // NTE_PROV_TYPE_NO_MATCH

TEST(CryptProviders, DefaultTokenIsTheBaseProvider) {
    EXPECT_STREQ(tarvik::random::default_token, base_provider);
}

TEST(CryptProviders, EnumerationListsTheBaseProviderAndEnds) {
    struct provider {
        std::string name;
        std::uint32_t type;
    };
    std::vector<provider> listed;
    int rc = 0;
    std::size_t index = 0;
    for (; index < 1000; ++index) {
        char name[80];
        std::size_t capacity = sizeof name;
        std::uint32_t type = 0;
        rc = enumerate_provider(index, name, &capacity, &type);
        if (rc == 0) listed.push_back({name, type});
        if (rc == no_more_items) break;
    }
    EXPECT_EQ(rc, no_more_items);
    ASSERT_FALSE(listed.empty());
    bool base_found = false;
    for (auto const& p : listed)
        if (p.name == base_provider) base_found = p.type == rsa_full;
    EXPECT_TRUE(base_found);

    // A buffer too small: the system says how much the name needs.
    char name[80];
    std::size_t capacity = 4;
    std::uint32_t type = 0;
    EXPECT_EQ(enumerate_provider(0, name, &capacity, &type), more_data);
    EXPECT_EQ(capacity, listed.front().name.size() + 1);
}

TEST(CryptProviders, AcquisitionFailuresCarryTheSystemCodes) {
    provider_handle handle = 0;
    EXPECT_EQ(acquire_provider(base_provider, std::strlen(base_provider), rsa_aes, &handle), type_no_match);
    EXPECT_EQ(acquire_provider("nope", 4, rsa_full, &handle), keyset_not_defined);
    // The empty name, which the system takes for its default provider.
    EXPECT_EQ(acquire_provider("", 0, rsa_full, &handle), keyset_not_defined);
    // A NUL inside the name is refused before the system could read a prefix.
    std::string const with_nul = std::string(base_provider) + '\0' + "x";
    EXPECT_EQ(acquire_provider(with_nul.data(), with_nul.size(), rsa_full, &handle), keyset_not_defined);

    ASSERT_EQ(acquire_provider(base_provider, std::strlen(base_provider), rsa_full, &handle), 0);
    unsigned char bytes[64] = {};
    EXPECT_EQ(read_random(handle, bytes, sizeof bytes), 0);
    EXPECT_EQ(release_provider(handle), 0);

    EXPECT_EQ(read_random(0, bytes, 4), invalid_parameter);
    EXPECT_EQ(release_provider(0), invalid_parameter);
}

TEST(CryptProviders, DeviceErrorsCarryTheSystemCodes) {
    try {
        tarvik::random::random_device device("Microsoft Nonexistent Provider");
        ADD_FAILURE() << "opened";
    } catch (tarvik::system::system_error const& e) {
        EXPECT_EQ(e.code().value(), keyset_not_defined);
        EXPECT_EQ(
            std::string(e.what()).rfind("tarvik::random_device: Could not acquire CSP context "
                                        "Cryptographic Service Provider Microsoft Nonexistent Provider: ",
                                        0),
            0u);
    }
}

}  // namespace
