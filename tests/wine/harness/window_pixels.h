// The pixels of a window as painted, read back from its device context into a
// 32-bit top-down DIB: the client area (coordinates as the window's painting uses
// them) or the whole window with its frame and caption.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class WindowPixels {
 public:
  static WindowPixels client(HWND window);
  static WindowPixels whole(HWND window);

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // RGB of pixel (x, y); 0xFFFFFFFF outside the picture.
  COLORREF at(int x, int y) const;
  // A 24-bit bottom-up BMP file of the picture.
  bool saveBmp(const std::string& path) const;

 private:
  static WindowPixels capture(HWND window, HDC source, int width, int height);
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;  // 0x00RRGGBB, top row first
};

// "#rrggbb" for messages.
std::string colourText(COLORREF c);
