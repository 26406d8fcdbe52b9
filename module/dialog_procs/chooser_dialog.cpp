// The icon chooser, dialog 210. The host creates it from our template with
// ViewIconProc and its own IconChooserState record; the dialog draws the file's
// icons straight from the open file in a row inside the "Icons" box, moves the
// red highlight with the scroll bar and with clicks, and on OK or Cancel writes
// the file name and the chosen entry into the host's private profile file.
//
// The record is the host's memory: every field is read and written through
// bytes.h at its offset. The arithmetic of the row lives in core/dialogs; this
// file gathers its inputs and draws.
#include <windows.h>

#include "core/common/bytes.h"
#include "core/dialogs/chooser_image.h"
#include "core/dialogs/chooser_layout.h"
#include "core/dialogs/chooser_read.h"
#include "core/dialogs/chooser_state.h"
#include "module/icon_io/file_source.h"
#include "module/frame/exports.h"
#include "module/frame/global_block.h"
#include "module/frame/host_library.h"
#include "module/resources/resource_ids.h"

namespace vuzazo {

// The record of the chooser that initialised last. One chooser is open at a time;
// a second one would take this over.
uint8_t* chooserState = nullptr;

namespace {

// Names travel from the host's record into buffers of our own; no ANSI file
// function takes a longer path.
constexpr int kNameSize = MAX_PATH;

int32_t field(size_t offset) { return loadI32(chooserState + offset); }
void setField(size_t offset, int32_t value) { storeI32(chooserState + offset, value); }

template <typename T>
const T* pointerField(size_t offset) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(loadU32(chooserState + offset)));
}

IconRects iconRects() { return {pointerField<uint8_t>(kChooserIconRects), field(kChooserIconCount)}; }

RowLayout storedRow() {
  return {field(kChooserFirstVisible), field(kChooserLastVisible), field(kChooserOriginX), field(kChooserOriginY)};
}

void copyText(char (&out)[kNameSize], const char* in) {
  int n = 0;
  if (in)
    for (; n < kNameSize - 1 && in[n] != '\0'; ++n) out[n] = in[n];
  out[n] = '\0';
}

// The "Icons" box in dialog client coordinates, converted corner by corner.
ChooserRect iconsBox(HWND dialog) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, IDC_ICONS_BOX), &r);
  POINT topLeft{r.left, r.top};
  POINT bottomRight{r.right, r.bottom};
  ScreenToClient(dialog, &topLeft);
  ScreenToClient(dialog, &bottomRight);
  return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

RECT toRect(const ChooserRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// One pen for one run of connected lines: created, selected, used, the previous
// object selected back, deleted.
void drawPolyline(HDC dc, COLORREF colour, const POINT* points, int count) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  if (!pen) return;
  HGDIOBJ previous = SelectObject(dc, pen);
  if (previous) {
    MoveToEx(dc, points[0].x, points[0].y, nullptr);
    for (int i = 1; i < count; ++i) LineTo(dc, points[i].x, points[i].y);
    SelectObject(dc, previous);
  }
  DeleteObject(pen);
}

// The frame one pixel outside the icon's rectangle. A line's end point is not
// drawn, so each run ends on the point where the next begins.
void DrawIconFrame(HDC dc, const RECT& rect, int selected) {
  const LONG l = rect.left - 1;
  const LONG t = rect.top - 1;
  const LONG r = rect.right;
  const LONG b = rect.bottom;
  if (selected) {
    const POINT red[] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    drawPolyline(dc, RGB(255, 0, 0), red, 5);
  } else {
    // Dark on the top and left, light on the bottom and right.
    const POINT dark[] = {{l, b}, {l, t}, {r, t}};
    const POINT light[] = {{l, b}, {r, b}, {r, rect.top - 2}};
    drawPolyline(dc, RGB(0, 0, 0), dark, 3);
    drawPolyline(dc, RGB(255, 255, 255), light, 3);
  }
}

// Draws the h rows of a bitmap w wide at (x, y), the bottom row first; header
// holds its 40-byte header and colour table.
void drawBitmap(HDC dc, int x, int y, uint32_t w, uint32_t h, const uint8_t* header, const uint8_t* rows) {
  SetDIBitsToDevice(dc, x, y, w, h, 0, 0, 0, h, rows, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
}

// Draws a true-colour icon (a PNG, or a bitmap of 16, 24 or 32 bits) at (x, y):
// decoded, laid over white and drawn as a 24-bit bitmap, as much of it as its
// place holds. One block, sized before decoding starts, holds the reader's work,
// the picture and the bitmap; an image that does not decode leaves the place
// empty, as any icon the chooser cannot read does.
void drawTrueColourIcon(FileSource& source, const IconStart& start, HDC dc, int x, int y) {
  TrueColourIconStart trueColour;
  if (!readTrueColourStart(source, start, &trueColour)) return;
  const TrueColourIconPlan& plan = trueColour.plan;

  const GlobalBlock memory(kMovableZeroed, plan.blockLength);
  const BlockLock memoryLock(memory.get());
  uint8_t* block = memoryLock.bytes();
  if (block && readTrueColourIcon(source, trueColour, block, plan.blockLength)) {
    const uint8_t* dib = block + plan.dibOffset;
    drawBitmap(dc, x, y, plan.drawWidth, plan.drawHeight, dib, dib + kBitmapHeaderSize);
  }
}

// Draws icon index of the open file with its top-left corner at (x, y), from its
// directory entry and its image block read straight from the file. A 16- or
// 256-colour icon with transparent pixels and no white entry to paint them in is
// drawn over white instead, from a 24-bit bitmap made of its block in a block of
// its own. An entry that cannot be read, an image the chooser does not draw, or a
// block that cannot be had leaves the place empty.
void DrawIconImage(HFILE file, int32_t index, HDC dc, int x, int y) {
  FileSource source(file);
  IconStart start;
  if (!readIconStart(source, index, &start)) return;
  if (!start.plan.drawable) {
    drawTrueColourIcon(source, start, dc, x, y);
    return;
  }
  const IconBlockPlan& plan = start.plan;

  const GlobalBlock memory(kMovableZeroed, plan.blockLength);
  const BlockLock memoryLock(memory.get());
  uint8_t* block = memoryLock.bytes();
  if (!block) return;
  readIconBlock(source, start, block);
  if (drawsOverWhite(plan, block, plan.blockLength)) {
    const GlobalBlock white(kMovableZeroed, plan.whiteLength);
    const BlockLock whiteLock(white.get());
    uint8_t* dib = whiteLock.bytes();
    if (dib && writeOverWhiteDib(plan, block, plan.blockLength, dib, plan.whiteLength))
      drawBitmap(dc, x, y, plan.width, plan.height, dib, dib + kBitmapHeaderSize);
  } else if (prepareIconBlock(plan, block, plan.blockLength)) {
    // The header and colour table are the file's own (as prepared); the H rows
    // drawn are the colour bitmap's, the bottom row first.
    drawBitmap(dc, x, y, plan.width, plan.height, block, block + plan.bitmapOffset);
  }
}

INT_PTR initialise(HWND dialog, LPARAM lParam) {
  chooserState = reinterpret_cast<uint8_t*>(lParam);
  if (!chooserState) return 1;
  const ChooserStart start = startChooser(field(kChooserIconCount), field(kChooserSelectedIndex));
  setField(kChooserFirstVisible, start.firstVisible);
  setField(kChooserCurrentIndex, start.currentIndex);
  setField(kChooserReserved, -1);

  HWND scroll = GetDlgItem(dialog, IDC_ICONS_SCROLL);
  SetScrollRange(scroll, SB_CTL, 0, start.scrollMax, TRUE);
  SetScrollPos(scroll, SB_CTL, start.scrollPos, TRUE);

  char name[kNameSize];
  copyText(name, pointerField<char>(kChooserFileName));
  SetDlgItemTextA(dialog, IDC_CHOOSER_FILE_NAME, name);

  hostSetupDialog(dialog, 1);
  return 1;  // the dialog manager places the focus
}

INT_PTR paint(HWND dialog) {
  const IconRects icons = iconRects();
  const RowLayout row = layoutRow(iconsBox(dialog), icons, field(kChooserFirstVisible));
  setField(kChooserFirstVisible, row.firstVisible);
  setField(kChooserLastVisible, row.lastVisible);
  setField(kChooserOriginX, row.originX);
  setField(kChooserOriginY, row.originY);

  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  if (dc) {
    const HFILE file = field(kChooserFile);
    const int32_t current = field(kChooserCurrentIndex);
    for (int32_t j = row.firstVisible; j <= row.lastVisible; ++j) {
      const int x = iconLeftInRow(row, icons, j, RowStep::ByRight);
      DrawIconImage(file, j, dc, x, row.originY);
      DrawIconFrame(dc, toRect(iconRectInRow(row, icons, j, RowStep::ByRight)), j == current ? 1 : 0);
    }
    EndPaint(dialog, &ps);
  }
  return 0;
}

INT_PTR scroll(HWND dialog, WPARAM wParam) {
  ScrollState state{field(kChooserCurrentIndex), field(kChooserFirstVisible)};
  if (!applyScroll(LOWORD(wParam), HIWORD(wParam), field(kChooserIconCount), field(kChooserLastVisible), &state))
    return 0;
  setField(kChooserCurrentIndex, state.currentIndex);
  setField(kChooserFirstVisible, state.firstVisible);
  const RECT box = toRect(iconsBox(dialog));
  InvalidateRect(dialog, &box, TRUE);
  SetScrollPos(GetDlgItem(dialog, IDC_ICONS_SCROLL), SB_CTL, state.currentIndex, TRUE);
  return 1;
}

// A click moves the highlight by redrawing two frames at once; nothing else is
// repainted and the scroll bar's thumb stays where it is.
INT_PTR click(HWND dialog, LPARAM lParam) {
  const IconRects icons = iconRects();
  const RowLayout row = rowWithinIcons(storedRow(), icons.count);
  const int32_t x = static_cast<int16_t>(LOWORD(lParam));
  const int32_t y = static_cast<int16_t>(HIWORD(lParam));
  const int32_t hit = hitTestRow(row, icons, x, y);
  const int32_t current = field(kChooserCurrentIndex);
  if (hit < 0 || hit == current) return 0;

  if (HDC dc = GetDC(dialog)) {
    DrawIconFrame(dc, toRect(iconRectInRow(row, icons, hit, RowStep::BySpan)), 1);
    if (row.firstVisible <= current && current <= row.lastVisible)
      DrawIconFrame(dc, toRect(iconRectInRow(row, icons, current, RowStep::BySpan)), 0);
    ReleaseDC(dialog, dc);
  }
  setField(kChooserCurrentIndex, hit);
  return 0;
}

// Section "ICON" of the host's profile file: the file's name and the chosen entry.
// The results are not looked at: a failed write leaves the profile as it was.
void writeChoice() {
  char profile[kNameSize];
  copyText(profile, pointerField<char>(kChooserProfileName));
  // With no profile file named, the write would go to the system's own profile.
  if (profile[0] == '\0') return;
  char name[kNameSize];
  copyText(name, pointerField<char>(kChooserFileName));
  char entry[12];
  wsprintfA(entry, "%d", static_cast<int>(field(kChooserSelectedIndex)));
  WritePrivateProfileStringA("ICON", "NAME", name, profile);
  WritePrivateProfileStringA("ICON", "Entry", entry, profile);
}

INT_PTR command(HWND dialog, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      setField(kChooserSelectedIndex, field(kChooserCurrentIndex));
      writeChoice();
      EndDialog(dialog, 1);
      return 1;
    case IDCANCEL:
      writeChoice();
      EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}

}  // namespace
}  // namespace vuzazo

using namespace vuzazo;

INT_PTR CALLBACK ViewIconProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return initialise(dialog, lParam);
  if (!chooserState) {
    // Without a record there is nothing to show or write, but the dialog must
    // still close.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
      return 1;
    }
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      return paint(dialog);
    case WM_COMMAND:
      return command(dialog, wParam);
    case WM_HSCROLL:
      return scroll(dialog, wParam);
    case WM_LBUTTONDOWN:
      return click(dialog, lParam);
    default:
      return 0;
  }
}
