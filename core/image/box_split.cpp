#include "core/image/box_split.h"

#include <cstring>

namespace vuzazo {
namespace {

constexpr uint32_t kMaxBoxes = 256;

struct Moments {
  int64_t count = 0, red = 0, green = 0, blue = 0, squares = 0;
};

// Squared length of the summed colour over the count: what the pixels'
// squared error falls by when they are measured from their mean, not from 0.
inline int64_t meanTerm(const Moments& m) {
  if (m.count == 0) return 0;
  return (m.red * m.red + m.green * m.green + m.blue * m.blue) / m.count;
}

inline int64_t boxError(const Moments& m) { return m.squares - meanTerm(m); }

struct Run {
  uint32_t begin, end;
  Moments moments;
  int64_t error;
  uint32_t lo[3], hi[3];  // the least and greatest value on each channel
};

inline uint32_t channelOf(uint32_t key, uint32_t channel) { return (key >> (16 - 8 * channel)) & 0xff; }

void setMoments(Run* run, const Moments& m) {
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

// Cuts run in two at the channel value that leaves the least error, or returns
// false when all its items have one key. One pass to count the run's items by
// value on each channel, one to move them to their side.
// The items' order as the runs hold them, with each one's key and count beside
// it, so that only the histogram of the cut's channel reads the items.
struct SplitOrder {
  uint16_t* order;
  uint32_t* keys;
  uint32_t* counts;
};

bool cutRun(const ColourMoments* items, const SplitOrder& w, Run* run, Run* high) {
  // Cuts are weighed only along the channel of the largest spread (count times
  // the variance of the items' values, from a count per value): a cut's score
  // takes two 64-bit divisions, and a cut along another channel seldom scores
  // better.
  static_assert(sizeof(int64_t) * 256 * 5 + sizeof(uint32_t) * 3 * 256 <= 16 * 1024, "histograms on the stack");
  uint32_t counts[3][256];
  for (uint32_t c = 0; c < 3; ++c)
    if (run->lo[c] <= run->hi[c]) std::memset(&counts[c][run->lo[c]], 0, sizeof(uint32_t) * (run->hi[c] - run->lo[c] + 1));
  for (uint32_t i = run->begin; i < run->end; ++i)
    for (uint32_t c = 0; c < 3; ++c) counts[c][channelOf(w.keys[i], c)] += w.counts[i];
  const Moments& whole = run->moments;
  uint32_t channel = 0;
  int64_t widest = -1;
  for (uint32_t c = 0; c < 3; ++c) {
    int64_t sum = 0, squares = 0;
    for (uint32_t v = run->lo[c]; v <= run->hi[c]; ++v) {
      sum += int64_t{counts[c][v]} * v;
      squares += int64_t{counts[c][v]} * v * v;
    }
    const int64_t spread = squares * whole.count - sum * sum;
    if (spread > widest) {
      widest = spread;
      channel = c;
    }
  }
  // Per value on that channel: count, colour sums and squares of the run's items.
  int64_t histogram[256][5];
  const uint32_t lo = run->lo[channel], hi = run->hi[channel];
  std::memset(histogram[lo], 0, sizeof histogram[0] * (hi - lo + 1));
  for (uint32_t i = run->begin; i < run->end; ++i) {
    const ColourMoments& m = items[w.order[i]];
    int64_t* h = histogram[channelOf(w.keys[i], channel)];
    h[0] += m.count;
    h[1] += m.red;
    h[2] += m.green;
    h[3] += m.blue;
    h[4] += m.squares;
  }
  int64_t best = -1;
  uint32_t bestValue = 0;
  Moments low;
  for (uint32_t v = lo; v < hi; ++v) {
    low.count += histogram[v][0];
    low.red += histogram[v][1];
    low.green += histogram[v][2];
    low.blue += histogram[v][3];
    if (histogram[v][0] == 0) continue;  // the same cut as the value before
    if (low.count == whole.count) break;
    Moments up;
    up.count = whole.count - low.count;
    up.red = whole.red - low.red;
    up.green = whole.green - low.green;
    up.blue = whole.blue - low.blue;
    const int64_t score = meanTerm(low) + meanTerm(up);
    if (score > best) {
      best = score;
      bestValue = v;
    }
  }
  if (best < 0) return false;
  const uint32_t bestChannel = channel;
  low = Moments{};
  for (uint32_t v = lo; v <= bestValue; ++v) {
    const int64_t* h = histogram[v];
    low.count += h[0];
    low.red += h[1];
    low.green += h[2];
    low.blue += h[3];
    low.squares += h[4];
  }
  Moments up;
  up.count = whole.count - low.count;
  up.red = whole.red - low.red;
  up.green = whole.green - low.green;
  up.blue = whole.blue - low.blue;
  up.squares = whole.squares - low.squares;
  startBounds(high);
  Run lowRun = *run;
  startBounds(&lowRun);
  uint32_t i = run->begin, j = run->end;
  while (i < j) {
    const uint32_t key = w.keys[i];
    if (channelOf(key, bestChannel) <= bestValue) {
      widenBounds(&lowRun, key);
      ++i;
    } else {
      widenBounds(high, key);
      --j;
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
  }
  *run = lowRun;
  high->begin = i;
  high->end = run->end;
  run->end = i;
  setMoments(run, low);
  setMoments(high, up);
  return true;
}

void writeMean(const Moments& m, uint8_t* rgb) {
  const int64_t half = m.count / 2;
  rgb[0] = static_cast<uint8_t>((m.red + half) / m.count);
  rgb[1] = static_cast<uint8_t>((m.green + half) / m.count);
  rgb[2] = static_cast<uint8_t>((m.blue + half) / m.count);
}

}  // namespace

uint32_t splitColours(const ColourMoments* items, uint32_t count, uint8_t* work, uint32_t maxBoxes,
                      uint8_t (*means)[3]) {
  if (count == 0 || count > kMaxSplitItems || maxBoxes == 0) return 0;
  if (maxBoxes > kMaxBoxes) maxBoxes = kMaxBoxes;
  const SplitOrder w{reinterpret_cast<uint16_t*>(work + size_t{count} * 2 * sizeof(uint32_t)),
                     reinterpret_cast<uint32_t*>(work), reinterpret_cast<uint32_t*>(work) + count};
  for (uint32_t i = 0; i < count; ++i) {
    w.order[i] = static_cast<uint16_t>(i);
    w.keys[i] = items[i].key;
    w.counts[i] = items[i].count;
  }
  Run runs[kMaxBoxes];
  runs[0].begin = 0;
  runs[0].end = count;
  Moments whole;
  startBounds(&runs[0]);
  for (uint32_t i = 0; i < count; ++i) {
    const ColourMoments& item = items[i];
    whole.count += item.count;
    whole.red += item.red;
    whole.green += item.green;
    whole.blue += item.blue;
    whole.squares += item.squares;
    widenBounds(&runs[0], item.key);
  }
  setMoments(&runs[0], whole);
  uint32_t boxes = 1;
  while (boxes < maxBoxes) {
    uint32_t next = 0;
    for (uint32_t i = 1; i < boxes; ++i)
      if (runs[i].error > runs[next].error) next = i;
    if (runs[next].error <= 0) break;
    if (!cutRun(items, w, &runs[next], &runs[boxes])) {
      runs[next].error = 0;
      continue;
    }
    ++boxes;
  }
  for (uint32_t i = 0; i < boxes; ++i) writeMean(runs[i].moments, means[i]);
  return boxes;
}

}  // namespace vuzazo
