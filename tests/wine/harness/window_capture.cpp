/*
 * Repaints a window, copies it with its frame into a 24-bit memory bitmap and writes that out as a
 * BMP file. A second function reads the output folder from the environment, giving an empty string
 * when there is none to use.
 */
#include "tests/wine/harness/window_capture.h"

#include <cstdio>
#include <vector>

bool captureWindowToBmp(HWND window, const std::string& path) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  // RDW_UPDATENOW has the painting done before the call returns, so the copy shows current
  // contents.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);

  HDC source = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores rows
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  const BOOL copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  // GDI may batch drawing; the flush completes the copy before the bits are read directly.
  GdiFlush();
  SelectObject(memory, old);

  bool ok = false;
  if (copied && bits) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15, stored as 16.
    const DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4d42;
    file.bfOffBits = sizeof file + sizeof bmi.bmiHeader;
    file.bfSize = file.bfOffBits + imageBytes;
    bmi.bmiHeader.biSizeImage = imageBytes;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      ok = std::fwrite(&file, sizeof file, 1, f) == 1 && std::fwrite(&bmi.bmiHeader, sizeof bmi.bmiHeader, 1, f) == 1 &&
           std::fwrite(bits, imageBytes, 1, f) == 1;
      // fclose comes first so that the file is closed even after a failed write; its own failure
      // also counts.
      ok = std::fclose(f) == 0 && ok;
    }
  }
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return ok;
}

std::string screenshotFolder() {
  char folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("VUZAZO_SCREENSHOTS", folder, sizeof folder);
  // Zero means unset or empty; a value too long for the buffer returns the size it needs.
  if (n == 0 || n >= sizeof folder) return "";
  std::string s(folder, n);
  if (s.back() != '\\' && s.back() != '/') s += '\\';
  return s;
}
