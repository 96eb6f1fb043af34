// ferrovane: converts the old Tarvolt data into its 2018 version.
#include <iostream>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/RunLog.h"
#include "text/Encoding.h"

int main(int argc, char** argv) {
    app::RunTimestamp();
    app::SetCommandLineArguments(argc, argv);
    app::SetupRunLog();
    app::log::info("ferrovane start-up");
    std::cout << "run log: " << text::WideToUtf8(app::LogFilePath()) << "\n";
    app::CloseRunLog();
    app::ShutdownRunLog();
    return 0;
}
