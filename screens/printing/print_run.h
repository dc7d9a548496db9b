#pragma once
// The print run's label bytes for the run the session holds. The steps
// themselves (printLabelRun, printBarCodedLabels, printTextOnlyLabels) are
// declared with all others in screens/steps.h.
#include <cstdint>
#include <vector>

#include "screens/state/print_run_state.h"
#include "subsystems/labels/label_request.h"

namespace tav {

std::vector<uint8_t> barCodedLabel(const LabelRequest& request, const PrintRunState& run);
std::vector<uint8_t> textOnlyLabel(const LabelRequest& request, const PrintRunState& run);

}  // namespace tav
