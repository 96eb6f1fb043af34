// The windowed application: start-up, the wizard frame shown modally, shut-down.
#pragma once

namespace app::wizard {

class CFerrovaneApp {
public:
    // Runs the start-up sequence with the process's arguments and returns the exit code.
    int InitInstance(int argc, char** argv);
};

// What the program's main calls for the windowed run.
int RunWizardApp(int argc, char** argv);

}  // namespace app::wizard
