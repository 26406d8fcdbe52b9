// The one way the module reports a failure: four codes and the message's text,
// passed to the host's hostReportError once per failure. The module's failures are
// the rows of core/interface/failures.h, reported by name.
#pragma once
#include "core/interface/failures.h"

namespace vuzazo {

constexpr int kReportTextSize = 260;

// Reports the row of the failure table.
void ReportError(Failure failure);
// Reports any four codes; a message whose text cannot be loaded is reported as
// Failure::StringNotLoaded instead.
void ReportError(int operation, int stage, int step, int messageId);

}  // namespace vuzazo
