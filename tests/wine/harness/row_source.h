// The host's side of a save: an image of any size served row by row through the
// get form of RowTransferProc, as the host does for qvIcoFileWrite. Every call is
// recorded with its eight words.
//
// Each row handed out lies in fresh memory that ends exactly where the row's last
// byte ends, with a page no one may touch right after it; when the next call comes
// the row before is made unreadable. So a module that reads past W pixels, or
// keeps reading a row after asking for the next one, faults at once.
//
//   RowSource source(40, 20, 8, [](uint32_t x, uint32_t y) { return (x + y) % 16; });
//   module.qvIcoFileWrite(file, record, source.context(), RowSource::proc());
//   source.calls()[0].row ...
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "module/frame/row_transfer.h"

struct RowRequest {
  LONG context;
  LONG zero;
  LONG row;
  LONG width;
  LONG one;
  LONG flags;
  LONG minusOne;
  LONG seven;
  int probe;  // what the probe returned at the moment of the call (0 without one)
};

class RowSource {
 public:
  // Pixel (x, y) of the host image, y counted from the top: a colour index (0..15)
  // for data type 8, 0 or 1 for data type 64 (any other type is served as 8).
  using Pixel = std::function<uint8_t(uint32_t x, uint32_t y)>;

  RowSource(uint32_t width, uint32_t height, int32_t dataType, Pixel pixel);
  ~RowSource();
  RowSource(const RowSource&) = delete;
  RowSource& operator=(const RowSource&) = delete;

  LONG context() const { return static_cast<LONG>(reinterpret_cast<uintptr_t>(this)); }
  static RowGetProc proc();

  // The nth call (1-based) returns value instead of a row.
  void stopAt(int nth, LONG_PTR value) {
    stopCall_ = nth;
    stopValue_ = value;
  }
  // Fill only these columns of each row, leaving the others 0: for rows too wide
  // to fill pixel by pixel.
  void fillOnly(std::vector<uint32_t> columns) { onlyColumns_ = std::move(columns); }
  // Hand out a cell that holds no row address.
  void giveNullRows() { nullRows_ = true; }
  // Called at every call; its result is kept in RowRequest::probe.
  void setProbe(std::function<int()> probe) { probe_ = std::move(probe); }

  const std::vector<RowRequest>& calls() const { return calls_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint8_t pixel(uint32_t x, uint32_t y) const { return pixel_(x, y); }

 private:
  static LONG_PTR WINAPI serve(LONG context, LONG zero, LONG row, LONG width, LONG one, LONG flags, LONG minusOne,
                               LONG seven);
  LONG_PTR serveRow(uint32_t row);
  void retireRows();

  uint32_t width_;
  uint32_t height_;
  bool bits_;
  Pixel pixel_;
  std::vector<RowRequest> calls_;
  int stopCall_ = 0;
  LONG_PTR stopValue_ = 0;
  std::vector<uint32_t> onlyColumns_;
  bool nullRows_ = false;
  std::function<int()> probe_;
  void* current_ = nullptr;   // the region of the row handed out last
  void* previous_ = nullptr;  // the one before, kept unreadable
  const uint8_t* cell_ = nullptr;
};

// The pixel of the written 32 x 32 icon that a host image should become, at
// column x of file row y (counted from the bottom of the icon): rows and columns
// sampled at even steps, in 64 bits, for a larger source; a smaller one in the
// top-left corner, index 0 around it. black and white keeps one bit, 16 colours
// four.
uint8_t expectedIconPixel(const RowSource& source, bool blackWhite, uint32_t x, uint32_t fileRow);
