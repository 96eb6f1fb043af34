/*
 * Answers this machine's IPv4 addresses and computer name from the system, unless a test has fixed
 * them. The fixed values live in file-scope optionals guarded by one mutex, which the setters
 * write and the queries check first.
 */
#include "platform/NetworkInfo.h"

#include <mutex>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "text/Encoding.h"

namespace platform {
namespace {

// The 15-character limit of a NetBIOS computer name.
constexpr std::size_t kComputerNameChars = 15;

std::mutex overridesMutex;
std::optional<std::vector<std::uint32_t>> addressesOverride;
std::optional<std::wstring> nameOverride;

}  // namespace

std::vector<std::uint32_t> LocalIpv4Addresses() {
    {
        // The lock covers only the override check and is released before the system query.
        std::lock_guard lock(overridesMutex);
        if (addressesOverride) return *addressesOverride;
    }
    std::vector<std::uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        // Interfaces that are down, and loopback interfaces, are skipped. s_addr is already in
        // network byte order, so it is stored unchanged.
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    }
    ::freeifaddrs(list);
    return addresses;
}

std::wstring ComputerName() {
    {
        std::lock_guard lock(overridesMutex);
        if (nameOverride) return *nameOverride;
    }
    char buffer[256] = {};
    // Leaving the last byte of the zeroed buffer unused keeps the name terminated even when
    // gethostname truncates it.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return ComputerNameFromHostName(buffer);
}

std::wstring ComputerNameFromHostName(std::string_view hostName) {
    // A Windows computer name never holds the domain: netbar-srv.lan is netbar-srv.
    std::wstring name = text::ToWide(hostName.substr(0, hostName.find('.')));
    // "reception-desk-pc-01" (20 characters) becomes "reception-desk-".
    if (name.size() > kComputerNameChars) name.resize(kComputerNameChars);
    return name;
}

std::uint32_t ParseIpv4Address(const std::string& dotted) {
    return static_cast<std::uint32_t>(::inet_addr(dotted.c_str()));
}

void SetLocalIpv4AddressesForTesting(std::optional<std::vector<std::uint32_t>> addresses) {
    std::lock_guard lock(overridesMutex);
    addressesOverride = std::move(addresses);
}

void SetComputerNameForTesting(std::optional<std::wstring> name) {
    std::lock_guard lock(overridesMutex);
    nameOverride = std::move(name);
}

}  // namespace platform
