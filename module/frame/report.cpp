/*
 * Turns a failure into one hostReportError call: the named form looks up its four codes and hands
 * them to the other form, which finds the text.
 */
#include "module/frame/report.h"

#include <windows.h>

#include "module/frame/host_library.h"
#include "module/frame/module_state.h"
#include "module/resources/resource_ids.h"

namespace vuzazo {

void ReportError(int operation, int stage, int step, int messageId) {
  char text[kReportTextSize];
  text[0] = '\0';
  // The memory messages were loaded at attach: nothing is loaded while memory is short.
  if (messageId == IDS_NO_GLOBAL_MEMORY) {
    // If the load at attach failed, this text is empty and the codes still go out unchanged.
    lstrcpynA(text, fallbackNoGlobalMemory, kReportTextSize);
  } else if (messageId == IDS_NO_LOCAL_MEMORY) {
    lstrcpynA(text, fallbackNoLocalMemory, kReportTextSize);
  } else if (LoadStringA(moduleInstance, static_cast<UINT>(messageId), text, kReportTextSize) == 0) {
    lstrcpynA(text, fallbackStringLoadFailed, kReportTextSize);
    // All four codes change together to match the fallback text; the caller's own codes are not
    // passed on.
    const FailurePoint replacement = failurePoint(Failure::StringNotLoaded);
    operation = replacement.operation;
    stage = replacement.stage;
    step = replacement.step;
    messageId = replacement.messageId;
  }
  hostReportError(operation, stage, step, messageId, text);
}

void ReportError(Failure failure) {
  const FailurePoint row = failurePoint(failure);
  ReportError(row.operation, row.stage, row.step, row.messageId);
}

}  // namespace vuzazo
