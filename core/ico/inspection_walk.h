// Inspection's walk through a file: from the front of the file (file_front.h:
// the header, the directory and the choice of image, the chosen bitmap header),
// the depth and the offsets, the record's fields, and the palette with its white
// index (for a table without white, after reading the image's rows and mask:
// white_entry.h); where the file holds no indexed image it can use, the turn to
// its best true-colour image (true_colour_inspection.h). Every read comes from a
// ByteSource; the platform's share is asked of an InspectionPlatform
// (inspection_platform.h) in a fixed order: a test that records the calls sees
// each one and each failure where the walk makes it.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/interface/failures.h"
#include "core/ico/inspection_platform.h"

namespace vuzazo {

// The record's block, allocated and locked, with the fields every record has
// (tag, size, readable, the host's values) and the display's resolution; null,
// unreported, when the block cannot be had.
uint8_t* makeInspectionRecord(InspectionPlatform& platform, uint32_t width, uint32_t height);

struct InspectionResult {
  bool ok = false;
  int32_t result = 0;  // on failure: the export's result after the report
};

// Reports the failure once, where it is found, and gives the export's result.
InspectionResult failInspection(InspectionPlatform& platform, Failure failure);

// The whole inspection. On success the locked record holds every field, the
// palette included, and the caller hands it over; on failure the report has been
// made and the caller releases what the platform holds.
InspectionResult inspectFile(ByteSource& file, InspectionPlatform& platform);

}  // namespace vuzazo
