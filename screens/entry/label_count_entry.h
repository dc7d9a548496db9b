#pragma once
namespace tav {

class Session;

enum class CountOutcome { countAccepted, countCancelled };

// The label count prompt below the entry fields; sets request.labelCount.
CountOutcome runLabelCountEntry(Session& session);

}  // namespace tav
