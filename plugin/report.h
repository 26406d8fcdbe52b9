// The one way the module reports a failure: four codes and the message's text,
// passed to the host's hostReportError once per failure.
#pragma once

// Operation codes: the family of exports a report comes from.
constexpr int OP_MODULE = 730;
constexpr int OP_FILE_DATA = 731;
constexpr int OP_FILE_READ = 732;
constexpr int OP_FILE_WRITE = 733;

// The report that replaces one whose text cannot be loaded.
constexpr int kStageStringLoad = 4;
constexpr int kStepStringLoad = 1;

constexpr int kReportTextSize = 260;

void ReportError(int operation, int stage, int step, int messageId);
