// The database stage benchmark: the conversion's database stage and its backup archive on a
// sample installation, against what SQLite and zlib do alone with the same data.
//
// "ferrovane-bench stage [options]" is the driver (RunStageReport): it writes the sample
// once per scale, copies it afresh for every measured run and runs each measurement in a
// child process of its own ("ferrovane-bench stage-run ...", RunStageVariant), so that no
// run sees another's files. The program and the limit run side by side in one child, step
// by step, each on its own copy (the "paired" variant), so that both meet the machine at the
// same speed; the program's peak resident memory comes from a child that runs it alone.
// Children report "key=value" lines on standard output.
#pragma once

namespace bench {

int RunStageReport(int argc, char** argv);
int RunStageVariant(int argc, char** argv);

}  // namespace bench
