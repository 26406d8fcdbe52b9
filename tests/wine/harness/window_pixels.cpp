/*
 * Copies a window's picture into plain memory, then answers colour queries about it and writes it
 * out as a BMP. client() and whole() each fetch a device context and a size and hand both to
 * capture(), which blits through a memory bitmap and returns a detached copy. A picture that could
 * not be taken stays empty: at() then finds no pixel and saveBmp() returns false.
 */
#include "tests/wine/harness/window_pixels.h"

#include <cstdio>
#include <fstream>

WindowPixels WindowPixels::capture(HWND window, HDC source, int width, int height) {
  WindowPixels out;
  if (!source || width <= 0 || height <= 0) return out;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // GDI may still hold the blit in its batch; the flush completes it before the pixels are read
    // straight from memory.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    out.pixels_.assign(p, p + static_cast<size_t>(width) * height);
    out.width_ = width;
    out.height_ = height;
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    SelectObject(memory, previous);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return out;
}

WindowPixels WindowPixels::client(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return capture(window, GetDC(window), r.right - r.left, r.bottom - r.top);
}

WindowPixels WindowPixels::whole(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return capture(window, GetWindowDC(window), r.right - r.left, r.bottom - r.top);
}

COLORREF WindowPixels::at(int x, int y) const {
  if (!contains(x, y)) return 0xFFFFFFFFu;
  const uint32_t v = pixels_[static_cast<size_t>(y) * width_ + x];
  return RGB((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

bool WindowPixels::saveBmp(const std::string& path) const {
  if (pixels_.empty()) return false;
  // BMP rows are padded to 4 bytes: 5 pixels take 15 bytes, stored as 16.
  const uint32_t rowSize = ((static_cast<uint32_t>(width_) * 3 + 3) / 4) * 4;
  const uint32_t imageSize = rowSize * static_cast<uint32_t>(height_);
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4d42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + imageSize;
  info.biSize = sizeof info;
  info.biWidth = width_;
  info.biHeight = height_;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = imageSize;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  std::vector<char> row(rowSize, 0);
  // A positive biHeight means bottom row first, so the top-first pixels are written in reverse row
  // order.
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const uint32_t v = pixels_[static_cast<size_t>(y) * width_ + x];
      row[x * 3 + 0] = static_cast<char>(v & 0xff);
      row[x * 3 + 1] = static_cast<char>((v >> 8) & 0xff);
      row[x * 3 + 2] = static_cast<char>((v >> 16) & 0xff);
    }
    out.write(row.data(), rowSize);
  }
  return static_cast<bool>(out);
}

std::string colourText(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}
