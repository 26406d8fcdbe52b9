// Reads a classic (non-extended) dialog template out of a module's resources, so
// a test can compare every control, id, text, style and rectangle with what the
// dialog must hold.
#pragma once
#include <windows.h>

#include <cstddef>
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

// What a classic template must say of its dialog and of each control, in order.
struct ExpectedDialog {
  DWORD style;
  short x, y, cx, cy;
  const char* caption;
  WORD pointSize;
  const char* fontName;
};

struct ExpectedItem {
  const char* className;
  WORD id;
  const char* text;
  short x, y, cx, cy;
  DWORD style;
};

// Compares (as gtest expectations) the dialog's own fields, with no extended
// style, menu or class, and then every control with no extended style or extra
// bytes.
void expectTemplate(const DialogTemplate& t, const ExpectedDialog& dialog, const ExpectedItem* items, size_t itemCount);
