/*
 * Keeps the process arguments as wide strings, parsed once into RunOptions when stored, and
 * answers option queries on them. Both setters end in the vector overload, which parses first and
 * then replaces the arguments and their options together under argsMutex, so CurrentRunOptions
 * returns the options of the arguments stored with them. The option readers (OptionValues,
 * FirstOptionValue, HasFlag) work on any argument list. The Get and Has functions apply them to
 * the stored list under the same lock.
 */
#include "app/CommandLine.h"

#include <mutex>

#include "app/RunOptions.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace app {
namespace {

// Guards both function-local statics below; every reader and writer of them takes it.
std::mutex argsMutex;
std::vector<std::wstring>& Args() {
    static std::vector<std::wstring> args;
    return args;
}
RunOptions& Options() {
    static RunOptions options;
    return options;
}

}  // namespace

void SetCommandLineArguments(int argc, const char* const* argv) {
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i) {
        std::string_view raw(argv[i]);
        // Arguments arrive as bytes; UTF-8 is the narrow encoding here, GBK is tolerated.
        std::wstring wide = text::Utf8ToWide(raw);
        // An empty result from non-empty bytes is taken as a failed UTF-8 decoding, and the bytes
        // are converted by text::ToWide instead; an empty argument stays empty.
        if (wide.empty() && !raw.empty()) wide = text::ToWide(raw);
        args.push_back(std::move(wide));
    }
    SetCommandLineArguments(std::move(args));
}

void SetCommandLineArguments(std::vector<std::wstring> args) {
    // Parsed before the lock is taken, so parsing never holds argsMutex; only the two assignments
    // run under it.
    RunOptions options = ParseRunOptions(args);
    std::lock_guard lock(argsMutex);
    Args() = std::move(args);
    Options() = std::move(options);
}

RunOptions CurrentRunOptions() {
    std::lock_guard lock(argsMutex);
    return Options();
}

const std::vector<std::wstring>& CommandLineArguments() {
    std::lock_guard lock(argsMutex);
    return Args();
}

std::vector<std::wstring> OptionValues(const std::vector<std::wstring>& arguments, std::wstring_view prefix) {
    std::vector<std::wstring> values;
    // Starts at 1: argv[0], the program, is never matched.
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::wstring_view arg = text::Trim(arguments[i]);
        // The value is cut from the trimmed argument, so prefix "-drive=" and argument "
        // -Drive=D:/data " give "D:/data"; "-drive=" alone gives an empty value, which still
        // counts.
        if (text::StartsWithIgnoringAsciiCase(arg, prefix)) values.emplace_back(arg.substr(prefix.size()));
    }
    return values;
}

std::wstring FirstOptionValue(const std::vector<std::wstring>& arguments, std::wstring_view prefix) {
    std::vector<std::wstring> values = OptionValues(arguments, prefix);
    // No match gives an empty string, the same as a match with an empty value.
    return values.empty() ? std::wstring() : std::move(values.front());
}

bool HasFlag(const std::vector<std::wstring>& arguments, std::wstring_view flag) {
    for (size_t i = 1; i < arguments.size(); ++i)
        if (text::EqualsIgnoringAsciiCase(text::Trim(arguments[i]), flag)) return true;
    return false;
}

std::vector<std::wstring> GetCommandLineOptions(std::wstring_view prefix) {
    std::lock_guard lock(argsMutex);
    return OptionValues(Args(), prefix);
}

std::wstring GetCommandLineOption(std::wstring_view prefix) {
    std::lock_guard lock(argsMutex);
    return FirstOptionValue(Args(), prefix);
}

// Builds the whole value list only to test it; an empty value such as "-log=" still makes this
// true.
bool HasCommandLineOption(std::wstring_view prefix) { return !GetCommandLineOptions(prefix).empty(); }

}  // namespace app
