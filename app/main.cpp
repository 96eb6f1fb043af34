// ferrovane: converts the old Tarvolt data into its 2018 version, in a wizard or, with
// -unattended, without windows; -verify checks a conversion afterwards.
#include <QCoreApplication>

#include <iostream>

#include "app/CommandLine.h"
#include "app/Options.h"
#include "app/RunLog.h"
#include "app/console/UnattendedRun.h"
#include "app/console/VerifyRun.h"
#include "app/wizard/WizardApp.h"
#include "log/RunTimestamp.h"

int main(int argc, char** argv) {
    logging::RunTimestamp();
    app::SetCommandLineArguments(argc, argv);

    if (const auto code = app::EndsBeforeTheRun(app::CheckCommandLine(), std::cout, std::cerr)) return *code;

    if (app::HasCommandLineFlag(L"-verify")) {
        const int code = app::console::RunVerify(std::cout, std::cerr);
        app::ShutdownRunLog();
        return code;
    }
    if (app::HasCommandLineFlag(L"-unattended")) {
        QCoreApplication application(argc, argv);
        const int code = app::console::RunUnattended(std::cout, std::cerr);
        app::ShutdownRunLog();
        return code;
    }
    return app::wizard::RunWizardApp(argc, argv);
}
