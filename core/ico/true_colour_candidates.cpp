#include "core/ico/true_colour_candidates.h"

#include "core/common/bytes.h"
#include "core/common/whole_reads.h"
#include "core/ico/ico_layout.h"

namespace vuzazo {
namespace {

uint64_t area(const TrueColourCandidate& c) { return static_cast<uint64_t>(c.width) * c.height; }

// True when a is tried before b: larger area first, then the earlier entry.
bool triedBefore(const TrueColourCandidate& a, const TrueColourCandidate& b) {
  if (area(a) != area(b)) return area(a) > area(b);
  return a.entry < b.entry;
}

// Keeps the list sorted and at most kMaxTrueColourCandidates long.
void insert(TrueColourCandidates* list, const TrueColourCandidate& c) {
  uint32_t at = list->count;
  while (at > 0 && triedBefore(c, list->items[at - 1])) --at;
  if (at >= kMaxTrueColourCandidates) return;
  uint32_t end = list->count < kMaxTrueColourCandidates ? list->count : kMaxTrueColourCandidates - 1;
  for (uint32_t i = end; i > at; --i) list->items[i] = list->items[i - 1];
  list->items[at] = c;
  if (list->count < kMaxTrueColourCandidates) ++list->count;
}

}  // namespace

void listTrueColourCandidates(ByteSource& file, uint32_t entryCount, TrueColourCandidates* candidates) {
  candidates->count = 0;
  for (uint32_t i = 0; i < entryCount; ++i) {
    uint8_t bytes[kDirEntrySize];
    if (!readWholeAt(file, dirEntryOffset(i), bytes, kDirEntrySize)) return;
    const IconDirEntry entry = parseDirEntry(bytes);
    TrueColourPlan plan;
    if (probeTrueColour(file, entry.imageOffset, &plan) != ImageStatus::Ok) continue;
    TrueColourCandidate c;
    c.entry = i;
    c.imageOffset = entry.imageOffset;
    c.kind = plan.kind;
    c.width = plan.width;
    c.height = plan.height;
    insert(candidates, c);
  }
}

}  // namespace vuzazo
