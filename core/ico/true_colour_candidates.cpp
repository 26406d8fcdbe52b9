#include "core/ico/true_colour_candidates.h"

#include "core/common/bytes.h"
#include "core/ico/icon_directory.h"
#include "core/image/bitmap_layout.h"

namespace vuzazo {
namespace {

// Widened before multiplying, so that large sides cannot wrap and misorder the list.
uint64_t area(const TrueColourCandidate& c) { return static_cast<uint64_t>(c.width) * c.height; }

// True when a is tried before b: larger area first, then true colour before
// indexed, then the earlier entry.
bool triedBefore(const TrueColourCandidate& a, const TrueColourCandidate& b) {
  if (area(a) != area(b)) return area(a) > area(b);
  if (a.indexed != b.indexed) return !a.indexed;
  return a.entry < b.entry;
}

TrueColourCandidate candidateOf(uint32_t entry, uint32_t imageOffset, const TrueColourPlan& plan) {
  TrueColourCandidate c;
  c.entry = entry;
  c.imageOffset = imageOffset;
  c.kind = plan.kind;
  c.width = plan.width;
  c.height = plan.height;
  c.indexed = planIsIndexed(plan);
  return c;
}

uint32_t loadU32be(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// The PNG's IHDR chunk as far as its height: length 13, the type, then width
// and height, big-endian.
constexpr uint32_t kPngIdentityBytes = 24;
constexpr uint32_t kIhdrLength = 13;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

bool sideFits(uint32_t side) { return side <= kMaxTrueColourSide; }

// A block whose probe failed, told by its first bytes: a candidate when they
// name an image the fallback reads (see true_colour_candidates.h), with the
// probe's failure as its damage. The probe reads no further than these 40
// bytes and the masks after them, so this read covers what it judged.
bool damagedCandidate(ByteSource& file, uint32_t entry, uint32_t offset, ImageStatus damage, TrueColourCandidate* c) {
  uint8_t bytes[kBitmapHeaderSize] = {};
  if (!file.seek(offset)) return false;
  const uint32_t got = file.read(bytes, kBitmapHeaderSize);
  c->entry = entry;
  c->imageOffset = offset;
  c->damage = damage;
  if (got >= kPngIdentityBytes && hasPngSignature(bytes, got)) {
    const uint8_t* chunk = bytes + kPngSignatureSize;
    if (loadU32be(chunk) != kIhdrLength || chunk[4] != 'I' || chunk[5] != 'H' || chunk[6] != 'D' || chunk[7] != 'R')
      return false;
    c->kind = TrueColourKind::Png;
    c->width = loadU32be(chunk + 8);
    c->height = loadU32be(chunk + 12);
    return sideFits(c->width) && sideFits(c->height);
  }
  if (got != kBitmapHeaderSize || loadU32(bytes + kBiSize) != kBitmapHeaderSize) return false;
  const uint16_t bits = loadU16(bytes + kBiBitCount);
  const uint32_t compression = loadU32(bytes + kBiCompression);
  const bool indexed = compression == kBiRgb && (bits == 1 || bits == 4 || bits == 8);
  const bool rgb = compression == kBiRgb && (bits == 16 || bits == 24 || bits == 32);
  const bool fields = compression == kBiBitfields && (bits == 16 || bits == 32);
  const int32_t width = loadI32(bytes + kBiWidth);
  const int32_t height = loadI32(bytes + kBiHeight);
  if (!(indexed || rgb || fields) || width < 0 || height < 0) return false;
  c->kind = TrueColourKind::Dib;
  c->width = static_cast<uint32_t>(width);
  c->height = static_cast<uint32_t>(height / 2);
  c->indexed = indexed;
  return sideFits(c->width) && sideFits(c->height);
}

// The candidate the block at offset makes, whole or damaged; false when it is none.
bool candidateAt(ByteSource& file, uint32_t entry, uint32_t offset, TrueColourCandidate* c) {
  TrueColourPlan plan;
  const ImageStatus status = probeTrueColour(file, offset, &plan, DibDepths::WithIndexed);
  if (status == ImageStatus::Ok) return *c = candidateOf(entry, offset, plan), true;
  return damagedCandidate(file, entry, offset, status, c);
}

bool listed(const TrueColourCandidates& list, uint32_t offset) {
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.items[i].imageOffset == offset) return true;
  return false;
}

// Keeps the list sorted and at most kMaxTrueColourCandidates long.
void insert(TrueColourCandidates* list, const TrueColourCandidate& c) {
  uint32_t at = list->count;
  while (at > 0 && triedBefore(c, list->items[at - 1])) --at;
  if (at >= kMaxTrueColourCandidates) return;
  // In a full list the shift starts at the last slot and overwrites the lowest-ranked item;
  // otherwise it opens a slot past the end.
  uint32_t end = list->count < kMaxTrueColourCandidates ? list->count : kMaxTrueColourCandidates - 1;
  for (uint32_t i = end; i > at; --i) list->items[i] = list->items[i - 1];
  list->items[at] = c;
  if (list->count < kMaxTrueColourCandidates) ++list->count;
}

}  // namespace

void listTrueColourCandidates(ByteSource& file, uint32_t entryCount, TrueColourCandidates* candidates) {
  candidates->count = 0;
  // A block is probed once: the same offset gives the same candidate, and the
  // entry that came first is the one it ranks and reports as. Past the list's
  // end an evicted block may be probed again, but never enters it again, as
  // every block listed ranks before it.
  bool passedOver = false;
  uint32_t passedOverAt = 0;
  for (uint32_t i = 0; i < entryCount; ++i) {
    DirectoryEntry entry;
    if (!readEntryAt(file, i, &entry)) return;
    if ((passedOver && entry.offset == passedOverAt) || listed(*candidates, entry.offset)) continue;
    TrueColourCandidate c;
    if (candidateAt(file, entry.index, entry.offset, &c)) {
      insert(candidates, c);
    } else {
      passedOver = true;
      passedOverAt = entry.offset;
    }
  }
}

bool listWholePngCandidate(ByteSource& file, TrueColourCandidates* candidates) {
  candidates->count = 0;
  TrueColourPlan plan;
  if (probeTrueColour(file, 0, &plan) != ImageStatus::Ok || plan.kind != TrueColourKind::Png) return false;
  candidates->items[0] = candidateOf(0, 0, plan);
  candidates->items[0].wholeFile = true;
  candidates->count = 1;
  return true;
}

}  // namespace vuzazo
