#include "core/interface/failures.h"

namespace vuzazo {
namespace {

struct FailurePoints {
  FailurePoint rows[kFailureCount];
};

constexpr FailurePoints pointsOf() {
  FailurePoints points{};
  for (size_t i = 0; i < kFailureCount; ++i) {
    const FailureRow& row = kFailures[i];
    // The casts hide a value that does not fit: a stage of 300 would be stored as 44. The
    // comparison with the full table then differs and compilation stops.
    points.rows[i] = {static_cast<int16_t>(row.operation), static_cast<uint8_t>(row.stage),
                      static_cast<uint8_t>(row.step), static_cast<int16_t>(row.messageId),
                      static_cast<int8_t>(row.result)};
  }
  return points;
}

constexpr FailurePoints kPoints = pointsOf();

// The compact copy holds every value of the table.
constexpr bool pointsKeepTheTable() {
  for (size_t i = 0; i < kFailureCount; ++i) {
    const FailurePoint& p = kPoints.rows[i];
    const FailureRow& row = kFailures[i];
    if (p.operation != row.operation || p.stage != row.stage || p.step != row.step || p.messageId != row.messageId ||
        p.result != row.result)
      return false;
  }
  return true;
}
static_assert(pointsKeepTheTable(), "a failure's codes do not fit FailurePoint");

}  // namespace

// There is no bounds check, so the argument must be a declared enumerator.
FailurePoint failurePoint(Failure failure) { return kPoints.rows[static_cast<size_t>(failure)]; }

}  // namespace vuzazo
