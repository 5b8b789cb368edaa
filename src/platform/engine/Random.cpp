/*
 * Draws uniform floats and integers from the one generator that Seed resets.
 */
#include "platform/engine/Random.h"

namespace Engine {

float Random::Value() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(m_Engine);
}

float Random::Range(float min, float max) {
    if (max < min)
        std::swap(min, max);
    return min + (max - min) * Value();
}

int Random::Range(int min, int max) {
    if (max <= min)
        return min;
    // The distribution includes both ends, so Range(0, 3) draws from 0 to 2.
    return std::uniform_int_distribution<int>(min, max - 1)(m_Engine);
}

} // namespace Engine
