#include "core/image/box_split.h"

#include <cstring>

#include "core/image/picture.h"

namespace vuzazo {
namespace {

constexpr uint32_t kMaxBoxes = 256;

// Exclusive lower and inclusive upper plane on each axis, in 0..32.
struct Box {
  uint8_t lo[3];
  uint8_t hi[3];
};

struct Moments {
  int64_t count = 0, red = 0, green = 0, blue = 0, squares = 0;
};

inline uint32_t cellIndex(uint32_t r, uint32_t g, uint32_t b) { return (r * kBoxSide + g) * kBoxSide + b; }

inline void addCell(Moments* m, const BoxCell& c, int sign) {
  m->count += sign * int64_t{c.count};
  m->red += sign * int64_t{c.red};
  m->green += sign * int64_t{c.green};
  m->blue += sign * int64_t{c.blue};
  m->squares += sign * c.squares;
}

// Inclusion and exclusion over the eight corners of the accumulated sums.
Moments boxMoments(const BoxCell* cells, const Box& box) {
  Moments m;
  for (uint32_t corner = 0; corner < 8; ++corner) {
    const uint32_t r = (corner & 4) ? box.hi[0] : box.lo[0];
    const uint32_t g = (corner & 2) ? box.hi[1] : box.lo[1];
    const uint32_t b = (corner & 1) ? box.hi[2] : box.lo[2];
    const int lows = !(corner & 4) + !(corner & 2) + !(corner & 1);
    addCell(&m, cells[cellIndex(r, g, b)], (lows & 1) ? -1 : 1);
  }
  return m;
}

// Squared length of the summed colour over the count: what the pixels'
// squared error falls by when they are measured from their mean, not from 0.
inline int64_t meanTerm(const Moments& m) {
  if (m.count == 0) return 0;
  return (m.red * m.red + m.green * m.green + m.blue * m.blue) / m.count;
}

inline int64_t boxError(const Moments& m) { return m.squares - meanTerm(m); }

bool oneCell(const Box& box) {
  return box.hi[0] - box.lo[0] == 1 && box.hi[1] - box.lo[1] == 1 && box.hi[2] - box.lo[2] == 1;
}

// Finds the cut of box that leaves its two halves the least summed error: the
// largest sum of their mean terms. False when every cut leaves one half empty.
bool bestCut(const BoxCell* cells, const Box& box, uint32_t* axisOut, uint32_t* planeOut) {
  const Moments whole = boxMoments(cells, box);
  int64_t best = -1;
  for (uint32_t axis = 0; axis < 3; ++axis) {
    for (uint32_t plane = box.lo[axis] + 1u; plane < box.hi[axis]; ++plane) {
      Box low = box;
      low.hi[axis] = static_cast<uint8_t>(plane);
      const Moments a = boxMoments(cells, low);
      if (a.count == 0 || a.count == whole.count) continue;
      Moments b;
      b.count = whole.count - a.count;
      b.red = whole.red - a.red;
      b.green = whole.green - a.green;
      b.blue = whole.blue - a.blue;
      const int64_t score = meanTerm(a) + meanTerm(b);
      if (score > best) {
        best = score;
        *axisOut = axis;
        *planeOut = plane;
      }
    }
  }
  return best >= 0;
}

inline void addInto(BoxCell& c, const BoxCell& prev) {
  c.count += prev.count;
  c.red += prev.red;
  c.green += prev.green;
  c.blue += prev.blue;
  c.squares += prev.squares;
}

void accumulate(BoxCell* cells) {
  // Running sums along b, then g, then r make each cell the sum of its lower
  // octant. Plane 0 of each axis stays zero.
  for (uint32_t r = 1; r < kBoxSide; ++r)
    for (uint32_t g = 1; g < kBoxSide; ++g)
      for (uint32_t b = 2; b < kBoxSide; ++b) addInto(cells[cellIndex(r, g, b)], cells[cellIndex(r, g, b - 1)]);
  for (uint32_t r = 1; r < kBoxSide; ++r)
    for (uint32_t g = 2; g < kBoxSide; ++g)
      for (uint32_t b = 1; b < kBoxSide; ++b) addInto(cells[cellIndex(r, g, b)], cells[cellIndex(r, g - 1, b)]);
  for (uint32_t r = 2; r < kBoxSide; ++r)
    for (uint32_t g = 1; g < kBoxSide; ++g)
      for (uint32_t b = 1; b < kBoxSide; ++b) addInto(cells[cellIndex(r, g, b)], cells[cellIndex(r - 1, g, b)]);
}

struct Run {
  uint32_t begin, end;
  Moments moments;
  int64_t error;
};

inline uint32_t channelOf(uint32_t key, uint32_t channel) { return (key >> (16 - 8 * channel)) & 0xff; }

Moments runMoments(const WeightedColour* colours, uint32_t begin, uint32_t end) {
  Moments m;
  for (uint32_t i = begin; i < end; ++i) {
    const int64_t w = colours[i].count;
    const int64_t r = channelOf(colours[i].key, 0), g = channelOf(colours[i].key, 1), b = channelOf(colours[i].key, 2);
    m.count += w;
    m.red += w * r;
    m.green += w * g;
    m.blue += w * b;
    m.squares += w * (r * r + g * g + b * b);
  }
  return m;
}

// Cuts run in two at the channel value that leaves the least error, or returns
// false when all its colours are one.
bool cutRun(WeightedColour* colours, Run* run, Run* high) {
  // Per channel and value: count and colour sums of the run's colours with that value.
  static_assert(sizeof(int64_t) * 3 * 256 * 4 <= 32 * 1024, "histogram on the stack");
  int64_t histogram[3][256][4];
  // Only the values the run holds need clearing and visiting.
  uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (uint32_t i = run->begin; i < run->end; ++i)
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t v = channelOf(colours[i].key, c);
      if (v < lo[c]) lo[c] = v;
      if (v > hi[c]) hi[c] = v;
    }
  for (uint32_t c = 0; c < 3; ++c)
    if (lo[c] <= hi[c]) std::memset(histogram[c][lo[c]], 0, sizeof histogram[c][0] * (hi[c] - lo[c] + 1));
  for (uint32_t i = run->begin; i < run->end; ++i) {
    const int64_t w = colours[i].count;
    const uint32_t rgb[3] = {channelOf(colours[i].key, 0), channelOf(colours[i].key, 1), channelOf(colours[i].key, 2)};
    for (uint32_t c = 0; c < 3; ++c) {
      int64_t* h = histogram[c][rgb[c]];
      h[0] += w;
      h[1] += w * rgb[0];
      h[2] += w * rgb[1];
      h[3] += w * rgb[2];
    }
  }
  const Moments& whole = run->moments;
  int64_t best = -1;
  uint32_t bestChannel = 0, bestValue = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    Moments low;
    for (uint32_t v = lo[c]; v < hi[c]; ++v) {
      low.count += histogram[c][v][0];
      low.red += histogram[c][v][1];
      low.green += histogram[c][v][2];
      low.blue += histogram[c][v][3];
      if (low.count == 0) continue;
      if (low.count == whole.count) break;
      Moments up;
      up.count = whole.count - low.count;
      up.red = whole.red - low.red;
      up.green = whole.green - low.green;
      up.blue = whole.blue - low.blue;
      const int64_t score = meanTerm(low) + meanTerm(up);
      if (score > best) {
        best = score;
        bestChannel = c;
        bestValue = v;
      }
    }
  }
  if (best < 0) return false;
  uint32_t i = run->begin, j = run->end;
  while (i < j) {
    if (channelOf(colours[i].key, bestChannel) <= bestValue) {
      ++i;
    } else {
      --j;
      const WeightedColour t = colours[i];
      colours[i] = colours[j];
      colours[j] = t;
    }
  }
  high->begin = i;
  high->end = run->end;
  run->end = i;
  run->moments = runMoments(colours, run->begin, run->end);
  high->moments = runMoments(colours, high->begin, high->end);
  run->error = boxError(run->moments);
  high->error = boxError(high->moments);
  return true;
}

void writeMean(const Moments& m, uint8_t* rgb) {
  const int64_t half = m.count / 2;
  rgb[0] = static_cast<uint8_t>((m.red + half) / m.count);
  rgb[1] = static_cast<uint8_t>((m.green + half) / m.count);
  rgb[2] = static_cast<uint8_t>((m.blue + half) / m.count);
}

}  // namespace

uint32_t splitExactColours(WeightedColour* colours, uint32_t count, uint32_t maxBoxes, uint8_t (*means)[3]) {
  if (count == 0 || maxBoxes == 0) return 0;
  if (maxBoxes > kMaxBoxes) maxBoxes = kMaxBoxes;
  Run runs[kMaxBoxes];
  runs[0].begin = 0;
  runs[0].end = count;
  runs[0].moments = runMoments(colours, 0, count);
  runs[0].error = boxError(runs[0].moments);
  uint32_t boxes = 1;
  while (boxes < maxBoxes) {
    uint32_t next = 0;
    for (uint32_t i = 1; i < boxes; ++i)
      if (runs[i].error > runs[next].error) next = i;
    if (runs[next].error <= 0) break;
    if (!cutRun(colours, &runs[next], &runs[boxes])) {
      runs[next].error = 0;
      continue;
    }
    ++boxes;
  }
  for (uint32_t i = 0; i < boxes; ++i) writeMean(runs[i].moments, means[i]);
  return boxes;
}

uint32_t splitColourBoxes(const uint8_t* rgba, uint32_t pixelCount, BoxCell* cells, uint32_t maxBoxes,
                          uint8_t (*means)[3]) {
  if (pixelCount == 0 || maxBoxes == 0) return 0;
  if (maxBoxes > kMaxBoxes) maxBoxes = kMaxBoxes;
  std::memset(cells, 0, kBoxSplitWorkBytes);
  for (uint32_t i = 0; i < pixelCount;) {
    const uint8_t* p = rgba + size_t{i} * kRgbaSize;
    // Runs of one colour are common (flat areas, the white around a shape).
    uint32_t run = 1;
    while (i + run < pixelCount && std::memcmp(p, p + size_t{run} * kRgbaSize, 3) == 0) ++run;
    i += run;
    const uint32_t r = p[0], g = p[1], b = p[2];
    BoxCell& c = cells[cellIndex((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1)];
    c.count += run;
    c.red += r * run;
    c.green += g * run;
    c.blue += b * run;
    c.squares += int64_t{r * r + g * g + b * b} * run;
  }
  accumulate(cells);

  Box boxes[kMaxBoxes];
  int64_t error[kMaxBoxes];
  boxes[0] = Box{{0, 0, 0}, {32, 32, 32}};
  error[0] = boxError(boxMoments(cells, boxes[0]));
  uint32_t count = 1;
  while (count < maxBoxes) {
    uint32_t next = 0;
    for (uint32_t i = 1; i < count; ++i)
      if (error[i] > error[next]) next = i;
    if (error[next] <= 0) break;
    uint32_t axis = 0, plane = 0;
    if (!bestCut(cells, boxes[next], &axis, &plane)) {
      error[next] = 0;
      continue;
    }
    Box high = boxes[next];
    high.lo[axis] = static_cast<uint8_t>(plane);
    boxes[next].hi[axis] = static_cast<uint8_t>(plane);
    boxes[count] = high;
    error[next] = oneCell(boxes[next]) ? 0 : boxError(boxMoments(cells, boxes[next]));
    error[count] = oneCell(high) ? 0 : boxError(boxMoments(cells, high));
    ++count;
  }

  for (uint32_t i = 0; i < count; ++i) writeMean(boxMoments(cells, boxes[i]), means[i]);
  return count;
}

}  // namespace vuzazo
