// The way back after a conversion: -unattended -restore=ARCHIVE puts the databases of a
// backup archive back into the 2018 config folder the archive lies in.
//
// The archive is read completely and every entry's CRC checked before anything else; a
// damaged archive stops no service and changes no file. Then the services are stopped as a
// conversion run stops them, every file of the archive is written to a temporary name and
// renamed into place, and the services are started again. Needs the run log set up.
#pragma once

#include <iosfwd>
#include <string>

namespace app::console {

// True when the command line holds -restore= (with or without a value).
bool RestoreRequested();

// Restores `archive`, printing a line per service and per file with 成功 or 失败, the
// outcome and the log's path to `out`, and problems to `err`. Returns the exit code:
// 0 every file restored, 1 a damaged archive (nothing changed), a service that did not stop
// (nothing changed) or a file that could not be put in place, 2 no archive at that path or
// an archive outside the folder it was made of ("<folder>-backup....zip" in <folder>).
int RunRestore(std::ostream& out, std::ostream& err, const std::wstring& archive);

}  // namespace app::console
