#include "tools/icohost/row_transfer.h"

#include <cstdio>
#include <exception>

#include "tools/host_side/host_record_layout.h"

namespace vuzazo::icohost {
namespace {

std::string describe(const char* fmt, long a, long b = 0, long c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

}  // namespace

LONG WINAPI putRow(LONG context, LONG, LONG row, LONG width, LONG, void** rowCell, LONG, LONG, LONG) {
  auto* target = reinterpret_cast<RowTarget*>(context);
  try {
    ++target->calls;
    IndexedImage& image = *target->image;
    if (width < 0 || static_cast<uint32_t>(width) != image.width) {
      target->problem = describe("the module handed over a row %ld pixels wide for a picture %ld wide", width,
                                 static_cast<long>(image.width));
      return 0;
    }
    if (row < 0 || static_cast<uint32_t>(row) >= image.height) {
      target->problem =
          describe("the module handed over row %ld of a picture %ld rows high", row, static_cast<long>(image.height));
      return 0;
    }
    if (!rowCell || !*rowCell) {
      target->problem = describe("the module handed over row %ld without its pixels", row);
      return 0;
    }
    const uint8_t* pixels = static_cast<const uint8_t*>(*rowCell);
    if (!image.indexes.empty()) {
      uint8_t* out = &image.indexes[static_cast<size_t>(row) * image.width];
      if (target->dataType == hostrec::kBlackWhite) {
        for (uint32_t x = 0; x < image.width; ++x) out[x] = (pixels[x / 8] >> (7 - x % 8)) & 1;
      } else {
        for (uint32_t x = 0; x < image.width; ++x) out[x] = pixels[x];
      }
    }
    target->delivered[static_cast<size_t>(row)] = 1;
    ++target->rowsTaken;
    return 1;
  } catch (const std::exception& e) {
    target->problem = std::string("while taking a row: ") + e.what();
    return 0;
  } catch (...) {
    target->problem = "while taking a row: unknown failure";
    return 0;
  }
}

LONG_PTR WINAPI getRow(LONG context, LONG, LONG row, LONG width, LONG, LONG, LONG, LONG) {
  auto* source = reinterpret_cast<RowSource*>(context);
  try {
    ++source->calls;
    const IndexedImage& image = *source->image;
    if (width < 0 || static_cast<uint32_t>(width) != image.width) {
      source->problem = describe("the module asked for a row %ld pixels wide of a picture %ld wide", width,
                                 static_cast<long>(image.width));
      return 0;
    }
    if (row < 0 || static_cast<uint32_t>(row) >= image.height) {
      source->problem =
          describe("the module asked for row %ld of a picture %ld rows high", row, static_cast<long>(image.height));
      return 0;
    }
    const uint8_t* in = &image.indexes[static_cast<size_t>(row) * image.width];
    if (source->dataType == hostrec::kBlackWhite) {
      source->row.assign((image.width + 7) / 8, 0);
      for (uint32_t x = 0; x < image.width; ++x)
        if (in[x] & 1) source->row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    } else {
      source->row.assign(in, in + image.width);
    }
    // An empty row still needs an address the module may hold.
    if (source->row.empty()) source->row.push_back(0);
    source->cell = source->row.data();
    return reinterpret_cast<LONG_PTR>(&source->cell);
  } catch (const std::exception& e) {
    source->problem = std::string("while handing over a row: ") + e.what();
    return 0;
  } catch (...) {
    source->problem = "while handing over a row: unknown failure";
    return 0;
  }
}

// Names the first five gaps and counts the rest: rows 0 to 7 missing gives "0, 1, 2, 3, 4 and 3
// more". Empty when no flag is clear.
std::string missingRows(const RowTarget& target) {
  std::string list;
  unsigned named = 0;
  unsigned missing = 0;
  for (size_t r = 0; r < target.delivered.size(); ++r) {
    if (target.delivered[r]) continue;
    ++missing;
    if (named < 5) {
      list += (named ? ", " : "") + std::to_string(r);
      ++named;
    }
  }
  if (missing > named) list += " and " + std::to_string(missing - named) + " more";
  return list;
}

}  // namespace vuzazo::icohost
