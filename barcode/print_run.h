#pragma once
// The print run: framing, the check of the code, and the label loops. The
// steps themselves (printLabelRun, printBarCodedLabels, printTextOnlyLabels,
// returnToEntry) are declared with all others in app/steps.h.
#include <string>

namespace tav {

class Session;

// "*" in front unless the code begins with one, and at the end unless it ends
// with one.
void frameProductCode(std::string& productCode);

// The bytes of one label, from its first byte: text line, bar code, spacer
// line and plain code (bar-coded), or the six lines of a text-only label.
void sendBarCodedLabel(Session& session);
void sendTextOnlyLabel(Session& session);

}  // namespace tav
