// The command line as bytes (arguments separated by NUL): the option reader, the check of
// the whole command line and the flags never crash, and a value read back is the rest of
// the argument it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> storage = {"ferrovane"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            storage.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    storage.push_back(current);
    std::vector<const char*> argv;
    for (const auto& s : storage) argv.push_back(s.c_str());
    app::SetCommandLineArguments(static_cast<int>(argv.size()), argv.data());

    for (const wchar_t* prefix : {L"-source=", L"-log=", L"-services=", L"-drive=", L"-restore=", L"", L"-"}) {
        const std::wstring value = app::GetCommandLineOption(prefix);
        if (value.empty()) continue;
        bool found = false;
        for (const std::wstring& arg : app::CommandLineArguments())
            found = found || (arg.size() >= value.size() && arg.find(value) != std::wstring::npos);
        if (!found) std::abort();
    }
    (void)app::CheckCommandLine();
    (void)app::HasCommandLineFlag(L"-unattended");
    (void)app::HasCommandLineFlag(L"-dryrun");
    return 0;
}
