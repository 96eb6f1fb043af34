// Whether a standard stream is a terminal (for drawing progress only where someone sees it).
#pragma once

namespace platform {

bool StandardErrorIsTerminal();

}  // namespace platform
