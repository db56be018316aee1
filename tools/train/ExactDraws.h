#pragma once

#include <cmath>
#include <random>

namespace quillon::train {

// The values libstdc++'s uniform_real_distribution<float> and normal_distribution<float> draw from
// std::mt19937, bit for bit, without the long double logarithm its generate_canonical takes on
// every draw (GCC folds it to a constant, clang does not: under clang a kit page took three times
// as long to scan). The committed kit pages, drawn through the library, are the test that these
// stay equal to it.

// generate_canonical<float, 24>: one 32-bit draw scaled to [0, 1).
inline float canonicalFloat(std::mt19937& random) {
    const float value = static_cast<float>(random()) / 4294967296.0f;
    return value >= 1.0f ? std::nextafter(1.0f, 0.0f) : value;
}

inline float uniformFloat(float low, float high, std::mt19937& random) { return canonicalFloat(random) * (high - low) + low; }

// Marsaglia's polar method, which makes two values a time and keeps the second for the next draw.
class NormalFloats {
public:
    NormalFloats(float mean, float deviation) : mean_(mean), deviation_(deviation) {}

    float operator()(std::mt19937& random) {
        float value = saved_;
        if (haveSaved_) {
            haveSaved_ = false;
        } else {
            float x = 0, y = 0, squared = 0;
            do {
                // (the library subtracts 1 in double)
                x = static_cast<float>(2.0f * canonicalFloat(random) - 1.0);
                y = static_cast<float>(2.0f * canonicalFloat(random) - 1.0);
                squared = x * x + y * y;
            } while (squared > 1.0f || squared == 0.0f);
            const float scale = std::sqrt(-2 * std::log(squared) / squared);
            saved_ = x * scale;
            haveSaved_ = true;
            value = y * scale;
        }
        return value * deviation_ + mean_;
    }

private:
    float mean_, deviation_;
    float saved_ = 0;
    bool haveSaved_ = false;
};

}  // namespace quillon::train
