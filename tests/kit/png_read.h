// The PNG reader as the module will drive it, over bytes in memory: probe, then
// decode into work memory and a picture of exactly the sizes the probe gave, so
// that a sanitizer sees any step outside them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/png_reader.h"

namespace fixtures {

struct PngReadResult {
  vuzazo::ImageStatus probe = vuzazo::ImageStatus::Ok;
  vuzazo::ImageStatus status = vuzazo::ImageStatus::Ok;  // the probe's when it failed, else the decode's
  vuzazo::PngPlan plan;
  std::vector<uint8_t> rgba;
};

inline PngReadResult readPngBytes(const uint8_t* data, size_t size, uint32_t offset = 0) {
  PngReadResult result;
  vuzazo::BufferSource source(data, size);
  result.probe = result.status = vuzazo::probePng(source, offset, &result.plan);
  if (result.status != vuzazo::ImageStatus::Ok) return result;
  const uint32_t width = result.plan.header.width, height = result.plan.header.height;
  std::unique_ptr<uint8_t[]> work(new uint8_t[result.plan.workBytes]);
  result.rgba.assign(static_cast<size_t>(width) * height * vuzazo::kRgbaSize, 0);
  result.status = vuzazo::decodePng(source, offset, result.plan, work.get(), result.plan.workBytes,
                                    vuzazo::PictureView{result.rgba.data(), width, height});
  return result;
}

inline PngReadResult readPngBytes(const std::vector<uint8_t>& bytes, uint32_t offset = 0) {
  return readPngBytes(bytes.data(), bytes.size(), offset);
}

}  // namespace fixtures
