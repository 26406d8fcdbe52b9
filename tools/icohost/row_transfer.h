// The host's two forms of RowTransferProc: the put form takes the decoded rows of
// an icon into a picture, the get form hands a picture's rows to the encoder. The
// context word is the address of the target or source below. Neither lets an
// exception out: a problem is kept in `problem` and the transfer is stopped with 0.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tools/icohost/bmp.h"
#include "module/frame/row_transfer.h"

namespace vuzazo::icohost {

struct RowTarget {
  // Width and height set; indexes sized, or left empty to check each row and let
  // its pixels go.
  IndexedImage* image = nullptr;
  int32_t dataType = 0;            // 64: rows arrive as packed bits
  std::vector<uint8_t> delivered;  // one flag per row
  unsigned calls = 0;
  unsigned rowsTaken = 0;  // rows accepted, in the order handed over
  std::string problem;
};

struct RowSource {
  const IndexedImage* image = nullptr;
  int32_t dataType = 0;  // 64: rows leave as packed bits
  std::vector<uint8_t> row;
  void* cell = nullptr;  // the cell whose address the get form returns
  unsigned calls = 0;
  std::string problem;
};

LONG WINAPI putRow(LONG context, LONG zero, LONG row, LONG width, LONG one, void** rowCell, LONG flags, LONG minusOne,
                   LONG seven);
LONG_PTR WINAPI getRow(LONG context, LONG zero, LONG row, LONG width, LONG one, LONG flags, LONG minusOne, LONG seven);

// Rows that the put form never received, as "3, 4, 5" (at most a few named).
std::string missingRows(const RowTarget& target);

}  // namespace vuzazo::icohost
