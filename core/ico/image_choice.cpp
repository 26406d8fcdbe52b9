#include "core/ico/image_choice.h"

namespace vuzazo {

bool entryReplaces(const ChosenImage& chosen, const DirectoryEntry& entry) {
  // An 8-colour entry is read as 16 colours, but during the walk it ranks by its
  // raw byte: it may only be the first choice or replace a 256-colour one.
  if (entry.colorCount == 8 && chosen.colorCount != 0) return false;
  if (entry.colorCount < chosen.colorCount) return false;
  if (entry.storedWidth <= chosen.width) return false;
  if (entry.storedHeight <= chosen.height) return false;
  return true;
}

bool ImageChoice::offer(const DirectoryEntry& entry) {
  if (!entryReplaces(current_, entry)) return false;
  if (entry.statesTrueColour()) {
    passedOverTrueColour_ = true;
    return false;
  }
  current_.width = entry.storedWidth;
  current_.height = entry.storedHeight;
  current_.colorCount = entry.colorCount;
  current_.imageOffset = entry.offset;
  return true;
}

ChosenImage ImageChoice::chosen() const {
  ChosenImage c = current_;
  if (c.colorCount == 8) c.colorCount = 16;
  return c;
}

}  // namespace vuzazo
