// The module's message table as the host sees it in a report: the text that
// belongs with each message id. Written out here, apart from the module's own
// string table, so that a report with the wrong text shows.
#pragma once

// The text of message id, or null for an id the module does not have.
inline const char* messageText(int id) {
  switch (id) {
    case 7015:
      return "Insufficient global memory.";
    case 7016:
      return "Insufficient local memory.";
    case 7017:
      return "Unable to load string.";
    case 7018:
      return "Unable to create dialog box.";
    case 7019:
      return "Invalid parameter.";
    case 7020:
      return "Unknown file format.";
    case 7021:
      return "File reading error.";
    case 7022:
      return "File writing error.";
    case 7023:
      return "Unknown file format or file with unsupported characteristics.";
    case 7024:
      return "The table for multiple entry dialogs is full.";
    case 7025:
      return "Unable to create color palette.";
    case 7026:
      return "Unknown data type or file contains unsupported characteristics.";
    default:
      return nullptr;
  }
}
