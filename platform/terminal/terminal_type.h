#pragma once

namespace tav {

// True when the terminfo database knows the terminal type. Asked before the
// screen is set up, because a failed set-up cannot be undone cleanly.
bool terminalTypeKnown(const char* type, int fd);

}  // namespace tav
