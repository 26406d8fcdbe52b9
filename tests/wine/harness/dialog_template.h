// Reads a classic (non-extended) dialog template out of a module's resources, so
// a test can compare every control, id, text, style and rectangle with what the
// dialog must hold.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct TemplateItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  // A predefined class is stored as an ordinal (0x80 button, 0x81 edit, 0x82
  // static, ...). className is always lower case.
  WORD classOrdinal = 0;
  std::string className;
  std::string text;
  WORD extraBytes = 0;
};

struct DialogTemplate {
  bool found = false;
  bool extended = false;  // a DLGTEMPLATEEX was found instead
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;       // empty: none
  std::string className;  // empty: the dialog class
  std::string caption;
  WORD pointSize = 0;
  std::string fontName;
  std::vector<TemplateItem> items;
};

// Template `id` of `module` in US English.
DialogTemplate readDialogTemplate(HMODULE module, WORD id);
