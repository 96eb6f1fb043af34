// This computer's identity on the network: its local IPv4 addresses, its computer name, and
// the dotted-address parser that goes with them.
//
// Tests can fix what the two queries return, since a test machine's own interfaces and
// host name are nobody's to choose. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the address parser returns for text that is not an address (and, as with inet_addr,
// for the broadcast address 255.255.255.255 itself).
inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

// The IPv4 addresses of the interfaces that are up and not loopback, in network byte order,
// in the order the system lists them. Empty when the table cannot be read.
std::vector<std::uint32_t> LocalIpv4Addresses();

// The host name as a Windows computer name (ComputerNameFromHostName); empty on failure.
std::wstring ComputerName();

// A host name cut at its first "." and then to 15 characters, like a NetBIOS computer name.
std::wstring ComputerNameFromHostName(std::string_view hostName);

// inet_addr: a dotted IPv4 address in network byte order, or kNoAddress.
std::uint32_t ParseIpv4Address(const std::string& dotted);

// Fix what LocalIpv4Addresses and ComputerName return; nullopt goes back to the system.
void SetLocalIpv4AddressesForTesting(std::optional<std::vector<std::uint32_t>> addresses);
void SetComputerNameForTesting(std::optional<std::wstring> name);

}  // namespace platform
