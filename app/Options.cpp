#include "app/Options.h"

#include "app/CommandLine.h"
#include "text/Ascii.h"

namespace app {
namespace {

constexpr std::wstring_view kValueOptions[] = {L"-source=", L"-log=", L"-services=", L"-drive=", L"-restore=",
                                               L"-logdir="};
constexpr std::wstring_view kFlags[] = {L"-unattended", L"-dryrun"};
constexpr std::wstring_view kHelp[] = {L"--help", L"-help", L"-h", L"-?", L"/?"};

std::wstring Normalised(std::wstring_view arg) { return text::LowerAscii(text::Trim(arg)); }

}  // namespace

CommandLineCheck CheckCommandLine() {
    CommandLineCheck check;
    const auto& args = CommandLineArguments();
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring arg = Normalised(args[i]);
        bool known = false;
        for (auto o : kValueOptions) known = known || arg.starts_with(o);
        for (auto f : kFlags) known = known || arg == f;
        for (auto h : kHelp)
            if (arg == h) check.help = known = true;
        if (!known && check.unknown.empty()) check.unknown = args[i];
    }
    return check;
}

bool HasCommandLineFlag(std::wstring_view flag) { return HasFlag(CommandLineArguments(), flag); }

std::string UsageText() {
    return "usage: ferrovane [-source=PATH] [-log=LEVEL] [-services=FILE] [-drive=X:DIR]...\n"
           "       ferrovane -unattended -source=PATH [-dryrun] [-log=LEVEL] [-services=FILE] [-drive=X:DIR]...\n"
           "       ferrovane -unattended -restore=ARCHIVE [-log=LEVEL] [-services=FILE]\n"
           "\n"
           "Converts the old Tarvolt data (game15.db and its companions) into the 2018 version.\n"
           "Without -unattended the wizard opens.\n"
           "\n"
           "  -source=PATH      the old game15.db, or the folder that holds it\n"
           "  -log=LEVEL        trace or debug; anything else logs at info\n"
           "  -unattended       run without windows or questions; exit 0 on success, 1 on failure,\n"
           "                    2 on a bad command line, a missing installation or a missing source\n"
           "  -dryrun           with -unattended: convert copies, made in a temporary folder and removed\n"
           "                    at the end, of the old data and of the 2018 config and client folders;\n"
           "                    no service is stopped (each stop line ends in \"未停止（试运行）\"), no\n"
           "                    backup is made, no file of either installation changes, and the images\n"
           "                    are loaded but not converted (the image line counts the images loaded)\n"
           "  -restore=ARCHIVE  with -unattended: check a backup archive (every entry's CRC), stop the\n"
           "                    services, put its files back into the config folder the archive lies\n"
           "                    in (under the name the backup gave it), start the services again;\n"
           "                    a damaged archive changes nothing; exit 0 restored, 1 failed,\n"
           "                    2 no such archive at that path\n"
           "\n"
           "Every run writes its log and a report of its actions (.json, same name) beside the program,\n"
           "or in /var/log/ferrovane when the program is installed under /usr.\n"
           "  -logdir=DIR       write the log and the report into DIR instead\n"
           "  -services=FILE    control the services listed in a service table file, not systemd\n"
           "  -drive=X:DIR      the folder that drive letter X of the old data means (default /mnt/x)\n";
}

}  // namespace app
