#pragma once
// The print run: framing, the check of the code, and the label loops. The
// steps themselves (printLabelRun, printBarCodedLabels, printTextOnlyLabels,
// returnToEntry) are declared with all others in app/steps.h.
#include <cstdint>
#include <string>
#include <vector>

#include "barcode/print_run_state.h"
#include "entry/label_request.h"

namespace tav {

// "*" in front unless the code begins with one, and at the end unless it ends
// with one.
void frameProductCode(std::string& productCode);

// The bytes of one label, from its first byte: text line, bar code, spacer
// line and plain code (bar-coded), or the six lines of a text-only label.
// Every label of a run is the same, so a run builds its label once.
std::vector<uint8_t> barCodedLabel(const LabelRequest& request, const PrintRunState& run);
std::vector<uint8_t> textOnlyLabel(const LabelRequest& request, const PrintRunState& run);

}  // namespace tav
