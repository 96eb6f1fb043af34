// ferrovane-sample DIR [--scale N]: writes a sample pair of installations into DIR.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "sqlite/CppSQLite3Exception.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace {

constexpr int kMaxScale = 10000;

// Exit code 2 marks a usage error, as opposed to 1 for a failure while writing.
int Usage() {
    std::fputs(
        "usage: ferrovane-sample DIR [--scale N] [--clean]\n"
        "  Writes an old and a 2018 Tarvolt installation, a service table and an image drive\n"
        "  into DIR. N (1 to 10000, default 1) multiplies the row counts. --clean leaves out the\n"
        "  image whose name the conversion refuses.\n",
        stderr);
    return 2;
}

bool ParseScale(std::string_view text, int& scale) {
    // At most five digits keep value below 100000, so the int cannot overflow before the range
    // check; signs and spaces are rejected and leading zeros pass, so "007" gives 7.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxScale) return false;
    scale = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    int scale = 1;
    bool withInvalidImage = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--scale") {
            // The space-separated form consumes the next argument; a missing or bad value ends in
            // the usage text. The "--scale=N" form below skips its 8-character prefix.
            if (i + 1 >= argc || !ParseScale(argv[++i], scale)) return Usage();
        } else if (arg == "--clean") {
            withInvalidImage = false;
        } else if (arg.rfind("--scale=", 0) == 0) {
            if (!ParseScale(arg.substr(8), scale)) return Usage();
        } else if (arg.empty() || arg[0] == '-' || !dir.empty()) {
            return Usage();
        } else {
            dir = arg;
        }
    }
    if (dir.empty()) return Usage();

    try {
        // Passes the folder, the row multiplier and whether to include the refused image; the
        // returned summary holds the paths and counts printed below.
        sample::SampleInstallation s = sample::WriteSampleInstallation(dir, scale, withInvalidImage);
        std::printf("old database:   %s\n", text::PathToUtf8(s.oldDb).c_str());
        std::printf("server folder:  %s\n", text::PathToUtf8(s.serverFolder).c_str());
        std::printf("service table:  %s\n", text::PathToUtf8(s.serviceTable).c_str());
        // The drive letter is a wide character, hence %lc with a wint_t.
        std::printf("image drive:    %lc: = %s\n", static_cast<wint_t>(s.driveLetter),
                    text::PathToUtf8(s.driveRoot).c_str());
        std::printf("games %d (%d copied), clients %d, icons %d\n", s.games, s.copiedGames, s.clients, s.icons);
        return 0;
    } catch (const sqlite::CppSQLite3Exception& e) {
        // Wrapper errors are reported through message() and other standard exceptions through
        // what(); both exit with 1.
        std::fprintf(stderr, "ferrovane-sample: %s\n", e.message());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ferrovane-sample: %s\n", e.what());
    }
    return 1;
}
