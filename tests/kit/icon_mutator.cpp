#include "tests/kit/icon_mutator.h"

namespace fixtures {
namespace {

// splitmix64: small, fast, and every (seed, index) pair starts its own stream.
class Stream {
 public:
  Stream(uint64_t seed, uint64_t index) : state_(seed ^ (index * 0x9E3779B97F4A7C15ull) ^ 0xD1B54A32D192ED03ull) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough below n (n > 0).
  uint32_t below(uint64_t n) { return static_cast<uint32_t>(next() % n); }
  template <typename T, size_t N>
  T pick(const T (&values)[N]) {
    return values[below(N)];
  }

 private:
  uint64_t state_;
};

uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return at + 2 <= b.size() ? b[at] | b[at + 1] << 8 : 0; }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size()
             ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
             : 0;
}
void set8(std::vector<uint8_t>& b, size_t at, uint8_t v) {
  if (at < b.size()) b[at] = v;
}
void set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  set8(b, at, uint8_t(v));
  set8(b, at + 1, uint8_t(v >> 8));
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) set8(b, at + i, uint8_t(v >> (8 * i)));
}

// Directory entries the bytes hold in full, as far as idCount says.
uint32_t entriesHeld(const std::vector<uint8_t>& b) {
  if (b.size() < 6) return 0;
  const uint32_t room = static_cast<uint32_t>((b.size() - 6) / 16);
  const uint32_t count = get16(b, 4);
  return count < room ? count : room;
}

std::string hex(uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "0x";
  for (int i = 28; i >= 0; i -= 4) s += digits[(v >> i) & 15];
  return s;
}

void mutateOnce(std::vector<uint8_t>& b, Stream& r, std::string& recipe) {
  auto note = [&](const std::string& what) {
    if (!recipe.empty()) recipe += "; ";
    recipe += what;
  };
  const uint32_t entries = entriesHeld(b);
  // An entry to aim at; the first one when there is none (the writes then land
  // wherever the bytes are, or nowhere).
  const uint32_t entry = entries ? r.below(entries) : 0;
  const size_t at = 6 + 16 * size_t(entry);
  const uint32_t image = get32(b, at + 12);
  const size_t size = b.size();

  switch (r.below(10)) {
    case 0: {  // flipped bits anywhere
      if (size == 0) return;
      const uint32_t n = 1 + r.below(8);
      for (uint32_t i = 0; i < n; ++i) {
        const size_t bit = r.below(uint64_t(size) * 8);
        b[bit / 8] ^= uint8_t(1u << (bit % 8));
        note("flip bit " + std::to_string(bit));
      }
      break;
    }
    case 1: {  // cut short
      const size_t n = size ? r.below(size) : 0;
      b.resize(n);
      note("cut to " + std::to_string(n));
      break;
    }
    case 2: {  // more entries than the file holds
      const uint32_t counts[] = {entries + 1, entries + 2, 255, 4096, 0xFFFF, 0};
      const uint32_t v = r.pick(counts) & 0xFFFF;
      set16(b, 4, v);
      note("idCount " + std::to_string(v));
      break;
    }
    case 3: {  // a width or height of any byte
      const uint8_t sizes[] = {0, 1, 2, 31, 33, 128, 254, 255, uint8_t(r.below(256))};
      const uint8_t v = r.pick(sizes);
      const bool height = r.below(2);
      set8(b, at + (height ? 1 : 0), v);
      note(std::string(height ? "bHeight" : "bWidth") + " of entry " + std::to_string(entry) + " " + std::to_string(v));
      break;
    }
    case 4: {  // both to the largest: the rows and the mask then lie far past the data
      set8(b, at, 255);
      set8(b, at + 1, 255);
      note("entry " + std::to_string(entry) + " 255 x 255");
      break;
    }
    case 5: {  // a colour count of any kind
      const uint8_t counts[] = {0, 2, 8, 16, 1, 4, 255, uint8_t(r.below(256))};
      const uint8_t v = r.pick(counts);
      set8(b, at + 2, v);
      note("bColorCount of entry " + std::to_string(entry) + " " + std::to_string(v));
      break;
    }
    case 6: {  // the image offset anywhere
      const uint32_t s = static_cast<uint32_t>(size);
      const uint32_t offsets[] = {
          0,      6,           s ? s - 1 : 0, s,           s + 1,       s + 40,         s - 40,
          s - 41, 0x7FFFFFFFu, 0x80000000u,   0xFFFFFFFFu, 0xFFFFFFD8u, r.below(s + 1), uint32_t(r.next())};
      const uint32_t v = r.pick(offsets);
      set32(b, at + 12, v);
      note("dwImageOffset of entry " + std::to_string(entry) + " " + hex(v));
      break;
    }
    case 7: {  // a bitmap header field of the image
      if (image >= size) return;
      const uint32_t sizes[] = {0, 12, 39, 41, 108, 124, 40};
      const uint16_t bits[] = {0, 1, 2, 4, 8, 16, 24, 32, 0xFFFF};
      if (r.below(2)) {
        const uint32_t v = r.pick(sizes);
        set32(b, image, v);
        note("biSize " + std::to_string(v));
      } else {
        const uint16_t v = r.pick(bits);
        set16(b, image + 14, v);
        note("biBitCount " + std::to_string(v));
      }
      break;
    }
    case 8: {  // any byte of the headers and the directory
      if (size == 0) return;
      const size_t head = size < 64 ? size : 64;
      const size_t pos = r.below(head);
      const uint8_t v = uint8_t(r.next());
      b[pos] = v;
      note("byte " + std::to_string(pos) + " " + std::to_string(v));
      break;
    }
    case 9: {  // bytes past the end
      const uint32_t n = 1 + r.below(300);
      for (uint32_t i = 0; i < n; ++i) b.push_back(uint8_t(r.next()));
      note("append " + std::to_string(n));
      break;
    }
  }
}

}  // namespace

MutatedIcon mutateIcon(const std::vector<uint8_t>& base, uint64_t seed, uint64_t index) {
  Stream r(seed, index);
  MutatedIcon out{base, {}};
  const uint32_t rounds = 1 + r.below(3);
  for (uint32_t i = 0; i < rounds; ++i) mutateOnce(out.bytes, r, out.recipe);
  if (out.recipe.empty()) out.recipe = "unchanged";
  return out;
}

}  // namespace fixtures
