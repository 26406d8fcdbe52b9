// Decoding of a record inspection made from a true-colour image: the record says
// 256 colours with both offsets at the image's block, which no ordinary record
// can say (its rows start after a colour table of 1024 bytes). Only such a record
// is checked against the file itself, by the walk and the rule inspection used;
// then the image is decoded, laid over white, each pixel mapped to its nearest
// entry of the record's palette (or, when that cannot be read back, reduced again:
// the same palette as inspection made, since the reduction is deterministic) and
// delivered as a 256-colour image, one index per byte, bottom row first. Both
// ways give inspection's indices.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/ico/decoding_walk.h"
#include "core/ico/true_colour_candidates.h"

namespace vuzazo {

// What decoding makes of a record. Ordinary: its own fields say so (told without
// a read), or they say true colour but the file, walked again by the same walk
// and rule as inspection's, opens an ordinary image: it is read as the ordinary
// record its fields make. Confirmed: the record's pixelOffset is the block of one
// of the file's candidates, of the record's width and height (*candidate is that
// one). NotReread: the file turns to true colour, or its walk stops early, and no
// candidate is the record's: the file changed since, or a seek or read failed on
// the way, and the block's bytes are no 256-colour rows.
enum class TrueColourRecord { Ordinary, Confirmed, NotReread };
TrueColourRecord checkTrueColourRecord(ByteSource& file, const uint8_t* record, TrueColourCandidate* candidate);

// Delivers every row of the confirmed true-colour image; results as decodeRows.
int32_t decodeTrueColourRows(ByteSource& file, const uint8_t* record, const TrueColourCandidate& candidate,
                             DecodingPlatform& platform);

}  // namespace vuzazo
