#include "core/image/box_split.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/common/divide.h"
#include "core/image/picture.h"

namespace vuzazo {
namespace {

constexpr uint32_t kMaxBoxes = 256;

// A box's pixel count: at most every pixel of the largest picture.
static_assert(uint64_t{kMaxTrueColourSide} * kMaxTrueColourSide <= UINT32_MAX, "a count fits 32 bits");

// Squared length of the summed colour over the count: what the pixels'
// squared error falls by when they are measured from their mean, not from 0.
// The sums are never negative. Kept out of line: the division is the cost, not
// the call, and one copy of it keeps the module small.
__attribute__((noinline)) int64_t meanTerm(const MomentSums& m) {
  if (m.count == 0) return 0;
  const uint64_t squares = static_cast<uint64_t>(m.red * m.red + m.green * m.green + m.blue * m.blue);
  return static_cast<int64_t>(divideBy32(squares, static_cast<uint32_t>(m.count)));
}

inline int64_t boxError(const MomentSums& m) { return m.squares - meanTerm(m); }

// One box: a run of the order, its sums and error, and its items' bounds.
struct Run {
  uint32_t begin, end;
  MomentSums moments;
  int64_t error;
  uint32_t lo[3], hi[3];  // the least and greatest value on each channel
};

inline uint32_t channelOf(uint32_t key, uint32_t channel) { return (key >> (16 - 8 * channel)) & 0xff; }

void setSpan(Run* run, uint32_t begin, uint32_t end, const MomentSums& m) {
  run->begin = begin;
  run->end = end;
  run->moments = m;
  run->error = boxError(m);
}

void startBounds(Run* run) {
  for (uint32_t c = 0; c < 3; ++c) {
    run->lo[c] = 255;
    run->hi[c] = 0;
  }
}

inline void widenBounds(Run* run, uint32_t key) {
  for (uint32_t c = 0; c < 3; ++c) {
    const uint32_t v = channelOf(key, c);
    run->lo[c] = v < run->lo[c] ? v : run->lo[c];
    run->hi[c] = v > run->hi[c] ? v : run->hi[c];
  }
}

// The items' order as the runs hold them, with each one's key and count beside
// it, so that only the sums by value of the cut's channel read the items.
struct SplitOrder {
  uint16_t* order;
  uint32_t* keys;
  uint32_t* counts;
};

SplitOrder orderIn(uint8_t* work, uint32_t count) {
  return {reinterpret_cast<uint16_t*>(work + size_t{count} * 2 * sizeof(uint32_t)), reinterpret_cast<uint32_t*>(work),
          reinterpret_cast<uint32_t*>(work) + count};
}

inline void swapItems(const SplitOrder& w, uint32_t i, uint32_t j) {
  const uint16_t t = w.order[i];
  w.order[i] = w.order[j];
  w.order[j] = t;
  const uint32_t k = w.keys[i];
  w.keys[i] = w.keys[j];
  w.keys[j] = k;
  const uint32_t n = w.counts[i];
  w.counts[i] = w.counts[j];
  w.counts[j] = n;
}

// The items in their first order, and the one run that holds them all.
void startSplit(const ColourMoments* items, uint32_t count, const SplitOrder& w, Run* whole) {
  MomentSums sums = {};
  startBounds(whole);
  for (uint32_t i = 0; i < count; ++i) {
    w.order[i] = static_cast<uint16_t>(i);
    w.keys[i] = items[i].key;
    w.counts[i] = items[i].count;
    sums += items[i];
    widenBounds(whole, items[i].key);
  }
  setSpan(whole, 0, count, sums);
}

// Count times the variance of the values lo to hi counted in counts.
int64_t spreadOf(const uint32_t* counts, uint32_t lo, uint32_t hi, int64_t count) {
  int64_t sum = 0, squares = 0;
  for (uint32_t v = lo; v <= hi; ++v) {
    sum += int64_t{counts[v]} * v;
    squares += int64_t{counts[v]} * v * v;
  }
  return squares * count - sum * sum;
}

// The channel of the run's largest spread, from a count per value; of equals
// the first. Cuts are weighed only along it: a cut's score takes two 64-bit
// divisions, and a cut along another channel seldom scores better.
uint32_t widestChannel(const SplitOrder& w, const Run& run) {
  uint32_t counts[3][256];
  for (uint32_t c = 0; c < 3; ++c)
    if (run.lo[c] <= run.hi[c]) std::memset(&counts[c][run.lo[c]], 0, sizeof(uint32_t) * (run.hi[c] - run.lo[c] + 1));
  for (uint32_t i = run.begin; i < run.end; ++i)
    for (uint32_t c = 0; c < 3; ++c) counts[c][channelOf(w.keys[i], c)] += w.counts[i];
  uint32_t channel = 0;
  int64_t widest = -1;
  for (uint32_t c = 0; c < 3; ++c) {
    const int64_t spread = spreadOf(counts[c], run.lo[c], run.hi[c], run.moments.count);
    if (spread > widest) {
      widest = spread;
      channel = c;
    }
  }
  return channel;
}

// Per value on the channel, the sums of the run's items of that value (only
// the values from the run's least to its greatest are written).
void sumByValue(const ColourMoments* items, const SplitOrder& w, const Run& run, uint32_t channel,
                MomentSums* byValue) {
  const uint32_t lo = run.lo[channel], hi = run.hi[channel];
  std::memset(&byValue[lo], 0, sizeof byValue[0] * (hi - lo + 1));
  for (uint32_t i = run.begin; i < run.end; ++i) byValue[channelOf(w.keys[i], channel)] += items[w.order[i]];
}

// The value to cut after (values up to it one side, the rest the other) that
// leaves the two sides the least error, and the low side's sums; false when
// every item has one value.
bool bestCut(const MomentSums* byValue, uint32_t lo, uint32_t hi, const MomentSums& whole, uint32_t* value,
             MomentSums* lowSide) {
  int64_t best = -1;
  MomentSums low = {};
  for (uint32_t v = lo; v < hi; ++v) {
    low += byValue[v];
    if (byValue[v].count == 0) continue;  // the same cut as the value before
    if (low.count == whole.count) break;
    const int64_t score = meanTerm(low) + meanTerm(whole - low);
    if (score > best) {
      best = score;
      *value = v;
      *lowSide = low;
    }
  }
  return best >= 0;
}

// Moves the items from begin to end of at most value on the channel before the
// others, widening each side's bounds; returns where the others start.
uint32_t partitionRun(const SplitOrder& w, uint32_t begin, uint32_t end, uint32_t channel, uint32_t value, Run* low,
                      Run* high) {
  startBounds(low);
  startBounds(high);
  uint32_t i = begin, j = end;
  while (i < j) {
    const uint32_t key = w.keys[i];
    if (channelOf(key, channel) <= value) {
      widenBounds(low, key);
      ++i;
    } else {
      widenBounds(high, key);
      swapItems(w, i, --j);
    }
  }
  return i;
}

// Cuts run in two at the channel value that leaves the least error, the low
// side staying in run, or returns false when all its items have one key.
bool cutRun(const ColourMoments* items, const SplitOrder& w, Run* run, Run* high) {
  static_assert(sizeof(MomentSums) * 256 + sizeof(uint32_t) * 3 * 256 <= 16 * 1024, "sums by value on the stack");
  const uint32_t channel = widestChannel(w, *run);
  MomentSums byValue[256];
  sumByValue(items, w, *run, channel, byValue);
  uint32_t value = 0;
  MomentSums low;
  if (!bestCut(byValue, run->lo[channel], run->hi[channel], run->moments, &value, &low)) return false;
  const MomentSums up = run->moments - low;
  const uint32_t begin = run->begin, end = run->end;
  const uint32_t middle = partitionRun(w, begin, end, channel, value, run, high);
  setSpan(run, begin, middle, low);
  setSpan(high, middle, end, up);
  return true;
}

// The run of largest error, of equals the first, kept by a knockout of the
// runs' errors: a cut changes two runs, and each change replays the eight
// matches on its way to the top instead of a search through every run.
class CostliestRun {
 public:
  CostliestRun() {
    for (uint32_t i = 0; i < kMaxBoxes; ++i) errors_[i] = INT64_MIN;  // no run: never the costliest
    for (uint32_t node = 1; node < kMaxBoxes; ++node) winner_[node] = 0;
  }
  void set(uint32_t run, int64_t error) {
    errors_[run] = error;
    uint32_t node = (kMaxBoxes + run) / 2;
    uint32_t left = run & ~1u, right = run | 1u;  // the two runs of the lowest match
    winner_[node] = better(left, right);
    for (node /= 2; node >= 1; node /= 2) winner_[node] = better(winner_[2 * node], winner_[2 * node + 1]);
  }
  uint32_t costliest() const { return winner_[1]; }
  int64_t error(uint32_t run) const { return errors_[run]; }

 private:
  uint32_t better(uint32_t a, uint32_t b) const {
    if (errors_[a] != errors_[b]) return errors_[a] > errors_[b] ? a : b;
    return a < b ? a : b;
  }
  int64_t errors_[kMaxBoxes];
  uint16_t winner_[kMaxBoxes];  // of each match, node 1 the final; the leaves are the runs
};

}  // namespace

uint32_t splitColours(const ColourMoments* items, uint32_t count, uint8_t* work, uint32_t maxBoxes,
                      uint8_t (*means)[3]) {
  if (count == 0 || count > kMaxSplitItems || maxBoxes == 0) return 0;
  if (maxBoxes > kMaxBoxes) maxBoxes = kMaxBoxes;
  const SplitOrder w = orderIn(work, count);
  Run runs[kMaxBoxes];
  CostliestRun costliest;
  startSplit(items, count, w, &runs[0]);
  costliest.set(0, runs[0].error);
  uint32_t boxes = 1;
  while (boxes < maxBoxes) {
    const uint32_t next = costliest.costliest();
    if (costliest.error(next) <= 0) break;
    if (cutRun(items, w, &runs[next], &runs[boxes])) {
      costliest.set(next, runs[next].error);
      costliest.set(boxes, runs[boxes].error);
      ++boxes;
    } else {
      costliest.set(next, 0);  // all one key: never cut again
    }
  }
  for (uint32_t i = 0; i < boxes; ++i) roundedMean(runs[i].moments, means[i]);
  return boxes;
}

}  // namespace vuzazo
