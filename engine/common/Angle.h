#pragma once

#include <numbers>

namespace quillon {

// An angle whose type says its unit: made from radians or degrees and read as either, with the
// one conversion between them here. Pages are turned in radians; records and people speak degrees.
class Angle {
public:
    constexpr Angle() = default;
    static constexpr Angle radians(double value) { return Angle(value); }
    static constexpr Angle degrees(double value) { return Angle(value * std::numbers::pi / 180.0); }

    constexpr double inRadians() const { return radians_; }
    constexpr double inDegrees() const { return radians_ * 180.0 / std::numbers::pi; }
    constexpr bool isZero() const { return radians_ == 0.0; }

    friend constexpr bool operator==(Angle, Angle) = default;

private:
    explicit constexpr Angle(double radians) : radians_(radians) {}
    double radians_ = 0.0;
};

}  // namespace quillon
