/*
 * Gathers the module's failure reports and turns their numbers into sentences. Once collectReports
 * has registered the callback with the loaded host library, each report is converted to UTF-8 and
 * appended to one shared list, which the take functions empty. Explaining a report looks up its
 * operation and stage in one table, and its operation, stage and step in the module's failure
 * table, whose row number also selects the phrase. A compile-time check keeps these tables in
 * step.
 */
#include "tools/icohost/reports.h"

#include <windows.h>

#include <cstdio>

#include "core/interface/failures.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {
namespace {

using vuzazo::Failure;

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

// What each failure means to someone holding the file, in the order of Failure.
struct Phrase {
  // Read only by the compile-time check; explainReport picks the text by position alone.
  Failure failure;
  const char* text;
};

constexpr Phrase kPhrases[] = {
    {Failure::StringNotLoaded, "a message's text is missing from the module"},
    {Failure::DialogBlockNotAllocated, "no memory for the dialog"},
    {Failure::DialogTableFull, "too many of the module's dialogs are open"},
    {Failure::DialogBlockNotFound, "the dialog's block went missing"},
    {Failure::DialogWindowUnknown, "a message came for a window the module does not know"},
    {Failure::FormatInfoDialogNotCreated, "the dialog cannot be created"},
    {Failure::DescriptorNotAllocated, "no memory for the descriptor"},
    {Failure::HeaderShort, "the file is too short for an icon header"},
    {Failure::HeaderNotIcon, "the file is not an icon"},
    {Failure::EntryShort, "the icon directory is cut short"},
    {Failure::BitmapHeaderShort, "the image's bitmap header is cut short"},
    {Failure::BitmapHeaderNot40, "the image's header is not the 40-byte bitmap header"},
    {Failure::RecordNotAllocated, "no memory for the record"},
    {Failure::DepthUnsupported, "the image has a colour count the module does not open"},
    {Failure::HostPaletteNotMade, "the host library made no black and white palette"},
    {Failure::PaletteNotMade, "the image's palette cannot be made"},
    {Failure::TrueColourCutShort, "the true-colour image tried is cut short"},
    {Failure::TrueColourUnreadable, "the true-colour image tried is corrupt or of a kind not read"},
    {Failure::TrueColourNoMemory, "no memory for the true-colour image"},
    {Failure::TrueColourPaletteNotMade, "the palette of the reduced true-colour image cannot be made"},
    {Failure::PropertiesDialogNotCreated, "the dialog cannot be created"},
    {Failure::RecordTagWrong, "the record is not one inspection made"},
    {Failure::RowBlockNotAllocated, "no memory to decode into"},
    {Failure::RowBlockNotLocked, "the memory to decode into cannot be locked"},
    {Failure::MaskShort, "the image is cut short before the end of its mask"},
    {Failure::RowShort, "the image is cut short inside its pixel rows"},
    {Failure::TrueColourBlockNotAllocated, "no memory to decode the true-colour image"},
    {Failure::TrueColourBlockNotLocked, "the memory to decode the true-colour image cannot be locked"},
    {Failure::TrueColourNotReread, "the true-colour image no longer reads in full"},
    {Failure::RecordNotResized, "the record cannot be resized"},
    {Failure::DataTypeRefused, "the picture is neither 16 colours nor black and white"},
    {Failure::DirectoryNotWritten, "the icon's directory cannot be written"},
    {Failure::BitmapHeaderNotWritten, "the bitmap header cannot be written"},
    {Failure::PaletteNotWritten, "the colour table cannot be written"},
    {Failure::RecordNotUpdated, "the record cannot be resized after the file was written"},
    {Failure::RowBufferNotAllocated, "no memory for a row"},
    {Failure::RowBufferNotLocked, "the memory for a row cannot be locked"},
    {Failure::RowNotWritten, "a pixel row cannot be written in full"},
    {Failure::MaskNotWritten, "the mask cannot be written in full"},
};

// Proves at compile time what explainReport takes for granted: one phrase per failure, phrase i
// belonging to failure i, and a stage name for every failure row. Adding a failure therefore means
// adding its phrase at the same position, and a stage name if its stage is new.
constexpr bool phrasesCoverTheTable() {
  // Comes first so that the loop below cannot index past the end of kPhrases.
  if (sizeof kPhrases / sizeof kPhrases[0] != vuzazo::kFailureCount) return false;
  for (size_t i = 0; i < vuzazo::kFailureCount; ++i) {
    // A swapped pair of phrases would otherwise compile and give reports the wrong meaning.
    if (static_cast<size_t>(kPhrases[i].failure) != i) return false;
    bool staged = false;
    for (const StageName& s : kStageNames)
      staged = staged || (s.operation == vuzazo::kFailures[i].operation && s.stage == vuzazo::kFailures[i].stage);
    // Without a stage name, explainReport would treat a failure from the table as one it does not
    // name.
    if (!staged) return false;
  }
  return true;
}
static_assert(phrasesCoverTheTable(), "a failure without its phrase, out of order, or at a stage without a name");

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
  // The loop runs to the end rather than stopping at a match, so phrases of rows with the same
  // operation, stage and step are joined as "first, or second".
  for (size_t i = 0; i < vuzazo::kFailureCount; ++i) {
    const vuzazo::FailureRow& row = vuzazo::kFailures[i];
    if (row.operation == report.operation && row.stage == report.stage && row.step == report.step)
      what += (what.empty() ? "" : ", or ") + std::string(kPhrases[i].text);
  }
  // Four ints of at most 11 characters and 14 fixed ones make 58, so the codes fit. The report's
  // own text has no such limit and is appended outside the buffer.
  char codes[96];
  std::snprintf(codes, sizeof codes, "%d/%d/%d, message %d \"", report.operation, report.stage, report.step,
                report.messageId);
  const std::string tail = codes + report.text + "\"";
  // A known stage is not enough: a step that no row of it lists leaves the phrase empty, and the
  // report is told by its codes as well.
  if (where.empty() || what.empty()) return "a report the module's table does not name: " + tail;
  return where + ", step " + std::to_string(report.step) + " (" + what + "): " + tail;
}

bool collectReports() {
  // GetModuleHandleW finds only a library that is already loaded and does not load it, so call
  // this after DADUVUV.dll is in the process; before that the answer is false.
  HMODULE library = GetModuleHandleW(L"DADUVUV.dll");
  if (!library) return false;
  auto set = reinterpret_cast<SetReportSink>(
      reinterpret_cast<void*>(GetProcAddress(library, "standInSetReportSink")));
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
