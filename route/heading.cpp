#include "route/heading.h"

#include <cmath>

#include "route/extended.h"

namespace talvane::route {

HeadingResult ComputeHeading(double fromX, double fromZ, double toX,
                             double toZ) {
  const Extended deltaX = static_cast<Extended>(toX) - fromX;
  const Extended deltaZ = static_cast<Extended>(toZ) - fromZ;
  const bool east = deltaX > 0;
  const bool north = deltaZ > 0;

  const Extended absX = StoredAsDouble(std::fabs(deltaX));
  const Extended absZ = StoredAsDouble(std::fabs(deltaZ));
  const Extended sumOfSquares = StoredAsDouble(absX * absX + absZ * absZ);
  const Extended distance = StoredAsDouble(std::sqrt(sumOfSquares));
  // Zero would divide 0/0 below; NaN and infinity have no direction either.
  if (!(distance > 0) || std::isinf(distance)) {
    return {std::nullopt, kInvalidFloatingPointOperation};
  }

  const Extended cosine = StoredAsDouble(deltaX / distance);
  const Extended angle = StoredAsDouble(
      std::atan2(std::sqrt(1 - cosine * cosine), cosine));
  // The narrowed distance never seems to fall below |deltaX|, so |cosine|
  // stays within 1; should rounding ever prove otherwise, the root of the
  // negative remainder is the same invalid operation as coinciding points,
  // and converting the NaN to int would be undefined.
  if (std::isnan(angle)) {
    return {std::nullopt, kInvalidFloatingPointOperation};
  }
  const int wholeDegrees = static_cast<int>(angle * kDegreesPerRadian);

  int heading;
  if (east) {
    heading = north ? 90 - wholeDegrees : wholeDegrees + 90;
  } else {
    heading = north ? 450 - wholeDegrees : wholeDegrees + 90;
  }
  if (heading > 360) {
    heading = 0;
  }
  return {heading, {}};
}

}  // namespace talvane::route
