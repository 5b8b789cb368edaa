#pragma once

// The block mesh's vertex order as the texture-coordinate rules read it: four
// vertices a face of the unit box, each given by its corner.

#include <array>
#include <cstddef>

#include <glm/vec3.hpp>

namespace MinigameTests {

inline const std::array<glm::vec3, 24>& BlockCorners() {
    static const std::array<glm::vec3, 24> corners{{
        {0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},
        {0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
        {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, -0.5f},
        {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
        {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
        {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, 0.5f},   {0.5f, -0.5f, 0.5f},
    }};
    return corners;
}

enum class FaceAxis { X, Y, Z };

// The axis each vertex's face lies across.
inline FaceAxis FaceOf(std::size_t vertex) {
    if (vertex < 4 || vertex == 6 || vertex == 7 || vertex == 10 || vertex == 11)
        return FaceAxis::Z;
    if (vertex < 16)
        return FaceAxis::Y;
    return FaceAxis::X;
}

} // namespace MinigameTests
