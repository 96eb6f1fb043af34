// A service table file in a temporary folder, for tests of the service functions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/ServiceTable.h"
#include "tests/support/TempDir.h"

namespace servicetest {

// Members are built in declaration order, so dir_ exists before file_ and table_ are made from it.
class ServiceTableFixture : public ::testing::Test {
protected:
    void Write(const std::string& table) { testsupport::WriteFile(file_, table); }
    std::string Bytes() const { return testsupport::ReadFile(file_); }
    // Reads the state key of section `name` from the table file, passing "(none)" as the fallback;
    // the tests expect that fallback for a section the table lacks.
    std::wstring State(std::wstring_view name) const {
        return platform::GetProfileString(file_, name, L"state", L"(none)");
    }

    testsupport::TempDir dir_;
    std::filesystem::path file_ = dir_ / "services.ini";
    std::shared_ptr<platform::ServiceTable> table_ = std::make_shared<platform::ServiceTable>(file_);
    // Each vxServiceProc a test builds shares this clock, so a test can read how far a call moved
    // it.
    platform::ManualClock clock_;
};

}  // namespace servicetest
