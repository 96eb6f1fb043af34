/*
 * Reads the whole file at app::LogFilePath() into a string for tests to inspect.
 */
#include "tests/wizard/WizardFixture.h"

namespace wizardtest {

std::string WizardTest::ReadLog() { return testsupport::ReadFile(text::WideToPath(app::LogFilePath())); }

}  // namespace wizardtest
