/*
 * Checks SystemdServices both ways: with no systemd, opening the manager fails and hands back no
 * manager; with systemd, opening a unit tells a missing unit apart from a malformed name. Each
 * test skips itself where its case cannot arise, so a host runs just one of them.
 */
#include "platform/SystemdServices.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace platform;

// systemd marks a machine it booted with this folder; without it no manager can answer.
bool SystemdRunning() { return std::filesystem::exists("/run/systemd/system"); }

TEST(SystemdServices, WithoutSystemdTheManagerIsUnavailable) {
    if (SystemdRunning()) GTEST_SKIP() << "systemd runs on this machine";
    SystemdServices services;
    std::unique_ptr<ServiceManager> manager;
    const std::uint32_t err = services.OpenManager(kScManagerConnect, manager);
    EXPECT_NE(err, kErrorSuccess);
    EXPECT_EQ(manager, nullptr);
}

TEST(SystemdServices, UnknownAndInvalidNamesAreReported) {
    if (!SystemdRunning()) GTEST_SKIP() << "no systemd on this machine";
    SystemdServices services;
    std::unique_ptr<ServiceManager> manager;
    ASSERT_EQ(services.OpenManager(kScManagerConnect, manager), kErrorSuccess);
    std::unique_ptr<ServiceHandle> service;
    // The same out pointer is reused for all three calls; a name with a slash and an empty name
    // both count as invalid, not as missing.
    EXPECT_EQ(manager->OpenService(L"ferrovane-no-such-unit", kServiceQueryStatus, service), kErrorServiceDoesNotExist);
    EXPECT_EQ(manager->OpenService(L"bad/name", kServiceQueryStatus, service), kErrorInvalidName);
    EXPECT_EQ(manager->OpenService(L"", kServiceQueryStatus, service), kErrorInvalidName);
}

}  // namespace
