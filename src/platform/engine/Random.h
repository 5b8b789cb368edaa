#pragma once

#include <cstdint>
#include <random>

namespace Engine {

// Seedable random numbers (one generator per runtime, so a seeded test run is
// repeatable).
class Random {
public:
    explicit Random(std::uint64_t seed = std::random_device{}()) : m_Engine(seed) {}

    void Seed(std::uint64_t seed) { m_Engine.seed(seed); }
    // [0, 1]
    float Value();
    // [min, max] for floats.
    float Range(float min, float max);
    // [min, max) for integers; min when the range is empty.
    int Range(int min, int max);

private:
    std::mt19937_64 m_Engine;
};

} // namespace Engine
