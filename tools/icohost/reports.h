// The module's reports, as the host library receives them through
// hostReportError, kept by icohost and told with what they mean: the operation
// and step from the module's own failure table, then the codes and the message,
// e.g. inspection, step 2 (the file is not an icon): 731/1/2, message 7020
// "Unknown file format."
#pragma once
#include <string>
#include <vector>

namespace vuzazo::icohost {

struct Report {
  int operation = 0;
  int stage = 0;
  int step = 0;
  int messageId = 0;
  std::string text;  // UTF-8
};

// The report told in words, from the failure table; a report at a point the
// table does not name is told by its codes alone.
std::string explainReport(const Report& report);

// Asks the host library beside the module (the stand-in DADUVUV.dll) to hand its
// reports to icohost rather than print them. False when that library has no way
// to do so; its reports then go wherever it sends them.
bool collectReports();

// The reports received since the last call, oldest first; the list is emptied.
std::vector<Report> takeReports();

// The reports received since the last call explained and joined with "; ", or
// "" when there were none.
std::string takeReportsExplained();

}  // namespace vuzazo::icohost
