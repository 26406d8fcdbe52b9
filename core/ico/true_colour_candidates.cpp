#include "core/ico/true_colour_candidates.h"

#include "core/ico/icon_directory.h"

namespace vuzazo {
namespace {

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
    DirectoryEntry entry;
    if (!readEntryAt(file, i, &entry)) return;
    TrueColourPlan plan;
    if (probeTrueColour(file, entry.offset, &plan, DibDepths::WithIndexed) != ImageStatus::Ok) continue;
    insert(candidates, candidateOf(entry.index, entry.offset, plan));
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
