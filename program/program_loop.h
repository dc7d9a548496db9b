#pragma once
#include "platform/devices.h"

namespace tav {

// Runs the program from start-up until the platform's process ends it.
void runProgram(Platform& platform);

}  // namespace tav
