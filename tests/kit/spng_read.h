// A second, independent PNG decoder for comparison: libspng, native lane only.
// Decoded to 16-bit RGBA and cut to the high byte, as our reader does (libspng's
// own 8-bit output rounds 16-bit samples instead).
#pragma once
#include <spng.h>

#include <cstdint>
#include <vector>

namespace fixtures {

struct SpngResult {
  int error = 0;  // 0 when libspng decoded the image
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

inline SpngResult spngDecode(const uint8_t* data, size_t size) {
  SpngResult result;
  spng_ctx* ctx = spng_ctx_new(0);
  if (!ctx) {
    result.error = -100;
    return result;
  }
  // Like our reader: a bad critical CRC refuses the image, a bad ancillary one is passed over.
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  spng_set_image_limits(ctx, 1024, 1024);
  spng_set_chunk_limits(ctx, 1 << 20, 1 << 22);
  spng_set_png_buffer(ctx, data, size);
  struct spng_ihdr ihdr;
  size_t bytes = 0;
  result.error = spng_get_ihdr(ctx, &ihdr);
  if (result.error == 0) result.error = spng_decoded_image_size(ctx, SPNG_FMT_RGBA16, &bytes);
  if (result.error == 0) {
    std::vector<uint16_t> wide(bytes / 2);
    result.error = spng_decode_image(ctx, wide.data(), bytes, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS);
    if (result.error == 0) {
      result.width = ihdr.width;
      result.height = ihdr.height;
      result.rgba.resize(wide.size());
      for (size_t i = 0; i < wide.size(); ++i) result.rgba[i] = static_cast<uint8_t>(wide[i] >> 8);
    }
  }
  spng_ctx_free(ctx);
  return result;
}

inline SpngResult spngDecode(const std::vector<uint8_t>& bytes) { return spngDecode(bytes.data(), bytes.size()); }

}  // namespace fixtures
