// The working memory of one true-colour open: for icon-like pictures (a soft-
// edged orb of thousands of colours, as a PNG and as a 32-bit bitmap) at 48, 256
// and 1024 pixels, the block each export asks for and how much of it is touched,
// inspection's reduction and decoding's mapping each in a block of fresh pages
// (counted with mincore: a page is resident once written or read). Fresh pages
// are what a large allocation gets, and touching them is what costs.
//
//   work_memory              the pictures made here
//   work_memory FILE.ico ...  the first image of each icon instead
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/common/byte_source.h"
#include "core/ico/true_colour_image.h"
#include "tests/kit/true_colour_icons.h"

namespace {

using vuzazo::ImageStatus;

struct Fresh {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  explicit Fresh(size_t n) : size(n) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    bytes = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~Fresh() {
    if (bytes) munmap(bytes, size);
  }
  size_t touched() const {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    if (mincore(bytes, size, resident.data()) != 0) return 0;
    size_t pages = 0;
    for (unsigned char r : resident) pages += r & 1;
    return pages * page;
  }
};

void measure(const char* what, const std::vector<uint8_t>& block, uint32_t offset = 0) {
  vuzazo::BufferSource file(block.data(), block.size());
  vuzazo::TrueColourPlan plan;
  if (vuzazo::probeTrueColour(file, offset, &plan, vuzazo::DibDepths::WithIndexed) != ImageStatus::Ok) {
    std::printf("%-24s probe failed\n", what);
    return;
  }
  vuzazo::TrueColourWork work;
  if (!vuzazo::planTrueColourWork(plan, plan.width, &work)) return;
  vuzazo::ReducedPalette palette;
  vuzazo::ReductionResult result;
  Fresh inspection(work.totalBytes);
  if (!inspection.bytes || vuzazo::reduceTrueColourImage(file, offset, plan, work, inspection.bytes, false, &palette,
                                                         &result) != ImageStatus::Ok) {
    std::printf("%-24s reduction failed\n", what);
    return;
  }
  Fresh decoding(work.totalBytes);
  if (!decoding.bytes ||
      vuzazo::mapTrueColourImage(file, offset, plan, work, decoding.bytes, palette.rgb) != ImageStatus::Ok) {
    std::printf("%-24s mapping failed\n", what);
    return;
  }
  std::printf("%-24s %6u colours  block %7.0f KiB  touched: inspection %7.0f KiB, decoding %7.0f KiB\n", what,
              result.distinctColours, work.totalBytes / 1024.0, inspection.touched() / 1024.0,
              decoding.touched() / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<uint8_t> icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first directory entry's image offset (header 6 bytes, offset at 12 of the entry).
    const uint32_t offset = icon.size() >= 22 ? uint32_t{icon[18]} | uint32_t{icon[19]} << 8 |
                                                    uint32_t{icon[20]} << 16 | uint32_t{icon[21]} << 24
                                              : 0;
    const char* name = argv[i];
    for (const char* p = argv[i]; *p; ++p)
      if (*p == '/') name = p + 1;
    measure(name, icon, offset);
  }
  if (argc > 1) return 0;
  for (uint32_t side : {48u, 256u, 1024u}) {
    char name[64];
    std::snprintf(name, sizeof name, "PNG %u x %u", side, side);
    measure(name, fixtures::softAlphaPng(side, side));
    std::snprintf(name, sizeof name, "32-bit bitmap %u x %u", side, side);
    measure(name, fixtures::softAlphaEntry(side).block);
  }
  return 0;
}
