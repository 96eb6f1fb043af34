/*
 * Tests the network helpers. ParseIpv4Address turns dotted text into a 32-bit address in network
 * byte order, or kNoAddress. LocalIpv4Addresses and ComputerName answer from the system unless a
 * test override is set. ComputerNameFromHostName cuts a host name down to a computer name.
 */
#include "platform/NetworkInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

TEST(NetworkInfo, ParsesDottedAddressesInNetworkOrder) {
    struct Case {
        std::string text;
        bool valid;
        unsigned char bytes[4];
    } cases[] = {
        {"192.168.0.1", true, {0xC0, 0xA8, 0x00, 0x01}},
        {"10.0.0.5", true, {10, 0, 0, 5}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", false, {}},
        {"", false, {}},
        {"192.168.0.256", false, {}},
        {"server", false, {}},
    };
    for (const Case& c : cases) {
        std::uint32_t address = platform::ParseIpv4Address(c.text);
        // The all-ones address is expected to be refused just like malformed text.
        EXPECT_EQ(address != platform::kNoAddress, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(std::memcmp(&address, c.bytes, 4), 0) << c.text;
        }
    }
}

TEST(NetworkInfo, SystemAnswersAndTestOverrides) {
    for (std::uint32_t address : platform::LocalIpv4Addresses()) {
        unsigned char first;
        // In network order the first byte in memory is the first dotted part, and 127 there marks
        // loopback.
        std::memcpy(&first, &address, 1);
        EXPECT_NE(first, 127) << "loopback interfaces are left out";
    }
    // The system name is held to the same 15-character limit as ComputerNameFromHostName.
    EXPECT_LE(platform::ComputerName().size(), 15u);

    platform::SetComputerNameForTesting(L"SRV");
    platform::SetLocalIpv4AddressesForTesting(std::vector<std::uint32_t>{1, 2});
    EXPECT_EQ(platform::ComputerName(), L"SRV");
    EXPECT_EQ(platform::LocalIpv4Addresses(), (std::vector<std::uint32_t>{1, 2}));
    // Passing nullopt clears each override, after which the system's own list must differ from the
    // list set above.
    platform::SetComputerNameForTesting(std::nullopt);
    platform::SetLocalIpv4AddressesForTesting(std::nullopt);
    EXPECT_NE(platform::LocalIpv4Addresses(), (std::vector<std::uint32_t>{1, 2}));
}

// The computer name the old data knows: no domain part, at most 15 characters.
TEST(NetworkInfo, ComputerNameIsTheHostNameWithoutItsDomain) {
    struct Case {
        std::string host;
        std::wstring name;
    } cases[] = {
        {"netbar-srv.lan", L"netbar-srv"},
        {"NETBAR-SRV", L"NETBAR-SRV"},
        {"srv.corp.example.com", L"srv"},
        {"averyveryverylongname.lan", L"averyveryverylo"},  // the domain goes first, then the cut
        {"abcdefghijklmnopq", L"abcdefghijklmno"},
        {"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ComputerNameFromHostName(c.host), c.name) << c.host;

    char host[256] = {};
    // Passing one byte less than the buffer leaves its last byte zero, so the name stays
    // terminated even if gethostname truncates it.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(platform::ComputerName(), platform::ComputerNameFromHostName(host));
}
