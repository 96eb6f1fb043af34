/*
 * Builds what() from the detail, using the bare prefix when the detail is empty, and stores the
 * code.
 */
#include "migration/MigrationError.h"

namespace migration {

MigrationError::MigrationError(const std::string& detail, int code)
    : std::runtime_error(detail.empty() ? std::string("Migration error") : "Migration error: " + detail), code_(code) {}

}  // namespace migration
