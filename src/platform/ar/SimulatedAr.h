#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ar/ArSession.h"
#include "platform/engine/ErrorOr.h"
#include "platform/engine/PlatformPoller.h"

namespace Platform {

// An AR session without a camera: either a device that is not capable of AR,
// or one that has found a single horizontal plane of a given size and height
// (its centre in x and z). Installed as the ArSession service it is also
// polled (the services hand pollers to the runtime): availability answers are
// delivered from Poll, in a later frame than the question, as a real session's
// would be.
class SimulatedAr final : public ArSession, public Engine::PlatformPoller {
public:
    struct Plane {
        glm::vec2 centre{0.0f}; // x, z
        glm::vec2 size{2.0f};   // extent along x and z
        float height{0.0f};     // world y
    };

    static std::unique_ptr<SimulatedAr> Unsupported();
    static std::unique_ptr<SimulatedAr> WithPlane(Plane plane);

    // "unsupported", "plane" (a 2 x 2 plane at y = 0) or
    // "plane:WIDTH,DEPTH,HEIGHT"; an error names anything else.
    static Engine::ErrorOr<std::unique_ptr<SimulatedAr>> FromOption(std::string_view option);

    void CheckAvailability(std::function<void(ArAvailability)> onAnswer) override;
    std::vector<ArHit> HitTest(glm::vec2 viewportPoint, const Engine::Camera& camera) override;

    void Poll() override;
    bool Busy() const override { return !m_Pending.empty(); }
    bool WaitForActivity(double) override { return !m_Pending.empty(); }

    ArAvailability Availability() const { return m_Availability; }
    bool HasPlane() const { return m_HasPlane; }
    const Plane& GetPlane() const { return m_Plane; }
    // Scripted surfaces can move or vanish during a run (tests).
    void SetPlane(Plane plane) {
        m_Plane = plane;
        m_HasPlane = true;
    }
    void RemovePlane() { m_HasPlane = false; }

    // The hit of a world-space ray against a plane, if the ray meets it
    // inside its boundary (either side); exposed for tests.
    static std::vector<ArHit> HitPlane(const Plane& plane, glm::vec3 origin, glm::vec3 direction);

private:
    SimulatedAr(ArAvailability availability, bool hasPlane, Plane plane)
        : m_Availability(availability), m_HasPlane(hasPlane), m_Plane(plane) {}

    ArAvailability m_Availability;
    bool m_HasPlane;
    Plane m_Plane;
    std::deque<std::function<void(ArAvailability)>> m_Pending;
};

} // namespace Platform
