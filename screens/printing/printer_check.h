#pragma once
// The box shown when the printer refuses a byte (errors 25, 27 and 57):
// Retry prints the interrupted label again, Abort starts the program afresh.
// The step itself, runPrinterCheck, is in screens/printing/printing_steps.h.
#include "platform/key_event.h"

namespace tav {

enum class PrinterCheckChoice { retry, restart };

// Escape, "A" and "a" restart; every other key, extended keys included, retries.
PrinterCheckChoice printerCheckChoiceFor(KeyEvent key);

}  // namespace tav
