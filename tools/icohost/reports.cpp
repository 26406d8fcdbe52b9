#include "tools/icohost/reports.h"

#include <windows.h>

#include <cstdio>

#include "core/interface/failures.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {
namespace {

// Where in the module a report comes from, by its operation and stage.
struct StageName {
  int operation;
  int stage;
  const char* name;
};

// Each operation and stage pair that occurs in kFailures needs a row here, or the build stops at
// the static_assert below. The pairs should stay unique, since explainReport keeps the last match.
constexpr StageName kStageNames[] = {
    {vuzazo::OP_MODULE, 4, "reporting"},
    {vuzazo::OP_MODULE, 5, "opening a dialog"},
    {vuzazo::OP_MODULE, 6, "closing a dialog"},
    {vuzazo::OP_MODULE, 7, "a dialog's messages"},
    {vuzazo::OP_MODULE, 8, "the format information dialog"},
    {vuzazo::OP_MODULE, 10, "the format descriptor"},
    {vuzazo::OP_FILE_DATA, 1, "inspection"},
    {vuzazo::OP_FILE_DATA, 2, "the Properties dialog"},
    {vuzazo::OP_FILE_READ, 1, "checking the record to decode"},
    {vuzazo::OP_FILE_READ, 2, "decoding"},
    {vuzazo::OP_FILE_WRITE, 2, "encoding"},
    {vuzazo::OP_FILE_WRITE, 4, "encoding the rows"},
};

// Every row of the failure table is at a stage with a name.
constexpr bool stagesCoverTheTable() {
  for (const vuzazo::FailureRow& row : vuzazo::kFailures) {
    bool staged = false;
    for (const StageName& s : kStageNames) staged = staged || (s.operation == row.operation && s.stage == row.stage);
    if (!staged) return false;
  }
  return true;
}
static_assert(stagesCoverTheTable(), "a failure at a stage without a name");

// The one list shared by receiveReport, which appends, and takeReports, which empties it. It is
// built on first use, so a report needs no set-up beforehand.
std::vector<Report>& received() {
  static std::vector<Report> reports;
  return reports;
}

void __cdecl receiveReport(int operation, int stage, int step, int messageId, const char* text) {
  // Called from inside the module's frame: nothing may be thrown out of here.
  try {
    Report r;
    r.operation = operation;
    r.stage = stage;
    r.step = step;
    r.messageId = messageId;
    // The module's texts are ANSI, as every host text is.
    std::string ansi = text ? text : "";
    // This first call only measures. The length is passed explicitly, so no terminator is counted;
    // an empty or null text gives 0 and stays empty.
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], n);
    r.text = narrow(wide);
    // If this or a step above throws, for instance for lack of memory, the report is dropped and
    // the module carries on.
    received().push_back(r);
  } catch (...) {
  }
}

using ReportSink = void(__cdecl*)(int, int, int, int, const char*);
using SetReportSink = void(__cdecl*)(ReportSink);

}  // namespace

std::string explainReport(const Report& report) {
  std::string where;
  for (const StageName& s : kStageNames)
    if (s.operation == report.operation && s.stage == report.stage) where = s.name;
  // Two rows may share a point (the true-colour path fails where the indexed one
  // would); both are named then.
  std::string what;
  for (size_t i = 0; i < vuzazo::kFailureCount; ++i) {
    const vuzazo::FailureRow& row = vuzazo::kFailures[i];
    if (row.operation == report.operation && row.stage == report.stage && row.step == report.step)
      what += (what.empty() ? "" : ", or ") + std::string(row.phrase);
  }
  char codes[96];
  std::snprintf(codes, sizeof codes, "%d/%d/%d, message %d \"", report.operation, report.stage, report.step,
                report.messageId);
  const std::string tail = codes + report.text + "\"";
  if (where.empty() || what.empty()) return "a report the module's table does not name: " + tail;
  return where + ", step " + std::to_string(report.step) + " (" + what + "): " + tail;
}

bool collectReports() {
  HMODULE library = GetModuleHandleW(L"DADUVUV.dll");
  if (!library) return false;
  auto set = reinterpret_cast<SetReportSink>(reinterpret_cast<void*>(GetProcAddress(library, "standInSetReportSink")));
  if (!set) return false;
  set(receiveReport);
  return true;
}

std::vector<Report> takeReports() {
  std::vector<Report> reports;
  // Swapping with an empty list hands over the reports in order and clears the shared list in one
  // step.
  reports.swap(received());
  return reports;
}

std::string takeReportsExplained() {
  std::string text;
  // Taking the reports empties the list, so a caller that also needs the codes should use
  // takeReports and explain each one itself.
  for (const Report& r : takeReports()) text += (text.empty() ? "" : "; ") + explainReport(r);
  return text;
}

}  // namespace vuzazo::icohost
