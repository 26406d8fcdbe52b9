#include "core/ico/image_choice.h"

namespace vuzazo {

bool entryReplaces(const ChosenImage& chosen, const IconDirEntry& entry) {
  // An 8-colour entry is read as 16 colours, but during the walk it ranks by its
  // raw byte: it may only be the first choice or replace a 256-colour one.
  if (entry.colorCount == 8 && chosen.colorCount != 0) return false;
  if (entry.colorCount < chosen.colorCount) return false;
  if (entry.width <= chosen.width) return false;
  if (entry.height <= chosen.height) return false;
  return true;
}

bool ImageChoice::offer(const IconDirEntry& entry) {
  if (!entryReplaces(current_, entry)) return false;
  if (entryIsTrueColour(entry.bitCount)) {
    passedOverTrueColour_ = true;
    return false;
  }
  current_.width = entry.width;
  current_.height = entry.height;
  current_.colorCount = entry.colorCount;
  current_.imageOffset = entry.imageOffset;
  return true;
}

ChosenImage ImageChoice::chosen() const {
  ChosenImage c = current_;
  if (c.colorCount == 8) c.colorCount = 16;
  return c;
}

}  // namespace vuzazo
