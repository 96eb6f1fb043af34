/*
 * Checks the stored arguments as a whole before the run and decides whether start-up ends early.
 * CheckCommandLine puts each argument after argv[0] into a normalised form (trimmed, ASCII lower
 * case) and classifies it: a known value-option prefix, an exact flag, or a help spelling.
 * Separately it records whether any argument selects a strict mode. EndsBeforeTheRun turns that
 * result into an exit code or none. LogIgnoredArguments runs the same check again once the log
 * exists. UsageText is the single source of the help text printed on either stream.
 */
#include "app/Options.h"

#include <ostream>

#include "app/CommandLine.h"
#include "log/Log.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace app {
namespace {

// Matched as prefixes, so any value after "=" is accepted; "-source" without "=" is unknown.
constexpr std::wstring_view kValueOptions[] = {L"-source=", L"-log=", L"-services=", L"-drive=", L"-restore=",
                                               L"-logdir="};
// Matched exactly, so "-dryrun=1" is unknown; "-summary" is known but makes no mode strict.
constexpr std::wstring_view kFlags[] = {L"-unattended", L"-dryrun", L"-verify", L"-summary"};
// Compared after lower-casing, so "-H" and "--HELP" count as help too.
constexpr std::wstring_view kHelp[] = {L"--help", L"-help", L"-h", L"-?", L"/?"};
// The modes without windows, which refuse what they do not know.
constexpr std::wstring_view kStrictFlags[] = {L"-unattended", L"-dryrun", L"-verify"};
constexpr std::wstring_view kStrictOptions[] = {L"-restore="};

// Trim first, then lower-case, so every table entry is written in lower case.
std::wstring Normalised(std::wstring_view arg) { return text::LowerAscii(text::Trim(arg)); }

}  // namespace

CommandLineCheck CheckCommandLine() {
    CommandLineCheck check;
    const auto& args = CommandLineArguments();
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring arg = Normalised(args[i]);
        bool known = false;
        // Known stays true once set; the loops only accumulate.
        for (auto o : kValueOptions) known = known || arg.starts_with(o);
        for (auto f : kFlags) known = known || arg == f;
        for (auto h : kHelp)
            if (arg == h) check.help = known = true;
        // Strict is worked out over all arguments regardless of order, so an unknown argument
        // before "-unattended" is still refused.
        for (auto f : kStrictFlags) check.strict = check.strict || arg == f;
        // Any "-restore=" value makes the run strict, even an empty one.
        for (auto o : kStrictOptions) check.strict = check.strict || arg.starts_with(o);
        if (known) continue;
        // The unknown arguments keep their original text, untrimmed and in their own case, for the
        // messages.
        if (check.unknown.empty()) check.unknown = args[i];
        check.unknownArguments.push_back(args[i]);
    }
    return check;
}

std::optional<int> EndsBeforeTheRun(const CommandLineCheck& check, std::ostream& out, std::ostream& err) {
    // Help is tested first, so "-unattended -typo --help" prints the usage and exits 0 rather than
    // 2.
    if (check.help) {
        out << UsageText();
        return 0;
    }
    // An unknown argument outside a strict mode gives no exit code; the wizard starts and the
    // argument is only logged later.
    if (check.strict && !check.unknown.empty()) {
        err << "ferrovane: unknown argument '" << text::WideToUtf8(check.unknown) << "'\n" << UsageText();
        return 2;
    }
    return std::nullopt;
}

void LogIgnoredArguments() {
    // Runs CheckCommandLine anew on the stored arguments, logging one line per ignored argument in
    // their order.
    for (const std::wstring& arg : CheckCommandLine().unknownArguments)
        logging::info("ignored command-line argument '{}'.", text::WideToUtf8(arg));
}

// Unlike HasCommandLineOption, the whole trimmed argument must equal the flag, ignoring ASCII
// case.
bool HasCommandLineFlag(std::wstring_view flag) { return HasFlag(CommandLineArguments(), flag); }

std::string UsageText() {
    return "usage: ferrovane [-source=PATH] [-log=LEVEL] [-services=FILE] [-drive=X:DIR]...\n"
           "       ferrovane -unattended -source=PATH [-dryrun] [-log=LEVEL] [-services=FILE] [-drive=X:DIR]...\n"
           "       ferrovane -unattended -restore=ARCHIVE [-log=LEVEL] [-services=FILE]\n"
           "       ferrovane -verify -source=PATH [-log=LEVEL] [-services=FILE] [-drive=X:DIR]...\n"
           "\n"
           "Converts the old Tarvolt data (game15.db and its companions) into the 2018 version.\n"
           "Without -unattended the wizard opens; it leaves Qt's own options to Qt and ignores\n"
           "(and logs) arguments it does not know, which the modes without windows refuse.\n"
           "\n"
           "  -source=PATH      the old game15.db, or the folder that holds it\n"
           "  -log=LEVEL        trace or debug; anything else logs at info\n"
           "  -unattended       run without windows or questions; exit 0 on success, 1 on failure,\n"
           "                    2 on a bad command line, a missing installation or a missing source,\n"
           "                    or when another run holds the installation (one run at a time)\n"
           "  -dryrun           with -unattended: convert copies, made in a temporary folder and removed\n"
           "                    at the end, of the old data and of the 2018 config and client folders;\n"
           "                    no service is stopped (each stop line ends in \"未停止（试运行）\"), no\n"
           "                    backup is made, no file of either installation changes, and the images\n"
           "                    are loaded but not converted (the image line counts the images loaded)\n"
           "  -restore=ARCHIVE  with -unattended: check a backup archive (every entry's CRC), stop the\n"
           "                    services, put its files back into the config folder the archive lies\n"
           "                    in (under the name the backup gave it), start the services again;\n"
           "                    a damaged archive changes nothing; exit 0 restored, 1 failed,\n"
           "                    2 no such archive at that path or another run holds the installation\n"
           "  -summary          with -unattended: after the outcome, print a table of the steps that\n"
           "                    copy rows: rows selected, written, left out and failed, with the reasons\n"
           "  -verify           compare the old data with the 2018 installation after a conversion,\n"
           "                    changing nothing: no service is stopped, every database is opened\n"
           "                    read-only; one line per step that copies rows (expected, found,\n"
           "                    missing, different) and the first missing or different keys;\n"
           "                    exit 0 all there, 1 something missing or different, 2 cannot run\n"
           "\n"
           "Every run writes its log and a report of its actions (.json, same name) beside the program,\n"
           "or in /var/log/ferrovane when the program is installed under /usr.\n"
           "  -logdir=DIR       write the log and the report into DIR instead\n"
           "  -services=FILE    control the services listed in a service table file, not systemd\n"
           "  -drive=X:DIR      the folder that drive letter X of the old data means (default /mnt/x)\n";
}

}  // namespace app
