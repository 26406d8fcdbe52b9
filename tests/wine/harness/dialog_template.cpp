/*
 * Parses a classic dialog template byte by byte and checks the result against expected values.
 * readDialogTemplate finds the US English resource and walks it with a Cursor, whose reads must
 * follow the stored field order because each one moves the position on. A read past the end clears
 * the cursor's ok flag, which becomes the template's found flag. expectTemplate then compares that
 * result, so a missing, cut-off or extended template stops it at its first checks.
 */
#include "tests/wine/harness/dialog_template.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Reading position in the resource bytes. Once a read runs short, ok stays false and the value
// returned is 0, so callers can read a run of fields and test ok once at the end.
struct Cursor {
  const BYTE* p;
  const BYTE* end;
  bool ok = true;

  WORD word() {
    if (end - p < 2) {
      ok = false;
      return 0;
    }
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  DWORD dword() {
    // Two statements, because the low word is stored first and operands within one expression have
    // no fixed order of evaluation.
    DWORD lo = word();
    DWORD hi = word();
    return lo | (hi << 16);
  }
  short shortValue() { return static_cast<short>(word()); }
  // A NUL-terminated UTF-16 string, kept as ASCII (every text here is ASCII).
  std::string string() {
    std::string s;
    for (WORD c = word(); ok && c != 0; c = word()) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
  }
  // Either 0 (none), 0xFFFF followed by an ordinal, or a string.
  std::string nameOrOrdinal(WORD* ordinal = nullptr) {
    const WORD first = word();
    if (first == 0) return "";
    if (first == 0xFFFF) {
      const WORD value = word();
      if (ordinal) *ordinal = value;
      return "#" + std::to_string(value);
    }
    // The word just read was already the first character, so step back and read it again as part
    // of the string.
    p -= 2;
    return string();
  }
  // Alignment counts from the start of the resource, not from the memory address: offset 46 moves
  // on to 48.
  void alignDword(const BYTE* base) {
    while (((p - base) & 3) != 0 && p < end) ++p;
  }
};

const char* predefinedClass(WORD ordinal) {
  switch (ordinal) {
    case 0x80:
      return "button";
    case 0x81:
      return "edit";
    case 0x82:
      return "static";
    case 0x83:
      return "listbox";
    case 0x84:
      return "scrollbar";
    case 0x85:
      return "combobox";
    default:
      return "?";
  }
}

}  // namespace

DialogTemplate readDialogTemplate(HMODULE module, WORD id) {
  DialogTemplate t;
  HRSRC found = FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_DIALOG), MAKEINTRESOURCEA(id),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (!found) return t;
  const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  Cursor c{base, base + SizeofResource(module, found)};
  // An extended template opens with the words 1 and 0xFFFF. Read as a classic one, they would pass
  // for the style 0xFFFF0001, so this test must come before any field is read.
  if (c.end - c.p >= 4 && c.p[0] == 1 && c.p[1] == 0 && c.p[2] == 0xFF && c.p[3] == 0xFF) {
    t.found = true;
    t.extended = true;
    return t;
  }
  t.style = c.dword();
  t.exStyle = c.dword();
  const WORD count = c.word();
  t.x = c.shortValue();
  t.y = c.shortValue();
  t.cx = c.shortValue();
  t.cy = c.shortValue();
  t.menu = c.nameOrOrdinal();
  t.className = c.nameOrOrdinal();
  t.caption = c.string();
  // The point size and font name are stored only when this style bit is set; reading them without
  // it would eat into the first control.
  if (t.style & DS_SETFONT) {
    t.pointSize = c.word();
    t.fontName = c.string();
  }
  // A resource that ends early stops the loop after the control being read, so the last item may
  // be partly zero.
  for (WORD i = 0; i < count && c.ok; ++i) {
    c.alignDword(base);
    TemplateItem item;
    item.style = c.dword();
    item.exStyle = c.dword();
    item.x = c.shortValue();
    item.y = c.shortValue();
    item.cx = c.shortValue();
    item.cy = c.shortValue();
    item.id = c.word();
    WORD ordinal = 0;
    item.className = c.nameOrOrdinal(&ordinal);
    // Still 0 when the class was stored as a string. For the ordinal 0x80, nameOrOrdinal gave
    // "#128", which becomes "button" here.
    if (ordinal) {
      item.classOrdinal = ordinal;
      item.className = predefinedClass(ordinal);
    }
    // Class names are not case-sensitive; the resource compiler may store either case.
    for (auto& ch : item.className) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    item.text = c.nameOrOrdinal();
    item.extraBytes = c.word();
    // Steps over the control's creation data, so the next control is found where it starts.
    c.p += item.extraBytes;
    t.items.push_back(item);
  }
  t.found = c.ok;
  return t;
}

void expectTemplate(const DialogTemplate& t, const ExpectedDialog& dialog, const ExpectedItem* items,
                    size_t itemCount) {
  ASSERT_TRUE(t.found);
  ASSERT_FALSE(t.extended);
  EXPECT_EQ(t.style, dialog.style);
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_EQ(t.x, dialog.x);
  EXPECT_EQ(t.y, dialog.y);
  EXPECT_EQ(t.cx, dialog.cx);
  EXPECT_EQ(t.cy, dialog.cy);
  EXPECT_EQ(t.menu, "");
  EXPECT_EQ(t.className, "");
  EXPECT_EQ(t.caption, dialog.caption);
  EXPECT_EQ(t.pointSize, dialog.pointSize);
  EXPECT_EQ(t.fontName, dialog.fontName);
  // Fatal, because the loop below indexes both lists up to itemCount.
  ASSERT_EQ(t.items.size(), itemCount);
  for (size_t i = 0; i < itemCount; ++i) {
    const TemplateItem& got = t.items[i];
    const ExpectedItem& want = items[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(got.className, want.className);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.exStyle, 0u);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.extraBytes, 0);
  }
}
