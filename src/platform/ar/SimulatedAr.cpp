/*
 * Plays an AR session from a scripted plane. The factories fix the availability and the plane, and
 * FromOption picks a factory from a text. HitTest turns a viewport point into a world ray and
 * HitPlane meets it with the plane, while availability questions queue in m_Pending until Poll
 * answers them.
 */
#include "platform/ar/SimulatedAr.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/engine/scene3d/Camera.h"

namespace Platform {

namespace {

// "W,D,H": three numbers separated by commas.
bool ParseSize(std::string_view text, float (&values)[3]) {
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(cursor, end, values[i]);
        // from_chars also reads "inf" and "nan", which are refused here.
        if (ec != std::errc() || !std::isfinite(values[i]))
            return false;
        cursor = next;
        if (i < 2) {
            if (cursor == end || *cursor != ',')
                return false;
            ++cursor;
        }
    }
    // Text left over is refused: "2,3,0" passes, "2,3,0," does not, and "2,3" already failed for
    // want of its second comma.
    return cursor == end;
}

} // namespace

std::unique_ptr<SimulatedAr> SimulatedAr::Unsupported() {
    return std::unique_ptr<SimulatedAr>(new SimulatedAr(ArAvailability::Unsupported, false, {}));
}

std::unique_ptr<SimulatedAr> SimulatedAr::WithPlane(Plane plane) {
    return std::unique_ptr<SimulatedAr>(
        new SimulatedAr(ArAvailability::SupportedInstalled, true, plane));
}

Engine::ErrorOr<std::unique_ptr<SimulatedAr>> SimulatedAr::FromOption(std::string_view option) {
    if (option == "unsupported")
        return Unsupported();
    if (option == "plane")
        return WithPlane({});
    constexpr std::string_view sized = "plane:";
    if (option.starts_with(sized)) {
        float values[3]{};
        // Width and depth must be above zero, but the height may be zero or negative. A text that
        // fails here falls through to the error below.
        if (ParseSize(option.substr(sized.size()), values) && values[0] > 0.0f &&
            values[1] > 0.0f) {
            Plane plane;
            plane.size = {values[0], values[1]};
            plane.height = values[2];
            return WithPlane(plane);
        }
    }
    return Engine::Error("unknown simulated AR '" + std::string(option) +
                         "': expected unsupported, plane or plane:WIDTH,DEPTH,HEIGHT");
}

void SimulatedAr::CheckAvailability(std::function<void(ArAvailability)> onAnswer) {
    if (onAnswer)
        m_Pending.push_back(std::move(onAnswer));
}

void SimulatedAr::Poll() {
    if (m_Pending.empty())
        return; // most polls: nothing asked, nothing made
    // Answers asked for while answering wait for the next poll.
    std::deque<std::function<void(ArAvailability)>> due;
    // Swapping first keeps the loop valid when an answer calls CheckAvailability, which appends to
    // m_Pending.
    due.swap(m_Pending);
    for (auto& answer : due)
        answer(m_Availability);
}

std::vector<ArHit> SimulatedAr::HitTest(glm::vec2 viewportPoint, const Engine::Camera& camera) {
    if (!m_HasPlane || m_Availability == ArAvailability::Unsupported)
        return {};
    const Engine::Ray ray = camera.ViewportPointToRay(viewportPoint);
    return HitPlane(m_Plane, ray.origin, ray.direction);
}

std::vector<ArHit> SimulatedAr::HitPlane(const Plane& plane, glm::vec3 origin,
                                         glm::vec3 direction) {
    // A ray nearly level with the plane would make the division below blow up.
    if (std::abs(direction.y) < 1e-6f)
        return {};
    // From y = 1.5 with direction.y = -0.5 and a plane at 0, the distance is -1.5 / -0.5 = 3. A
    // negative one means the plane lies behind the origin.
    const float distance = (plane.height - origin.y) / direction.y;
    if (distance < 0.0f)
        return {};
    const glm::vec3 point = origin + direction * distance;
    // The size is the full extent, so a size of 2 around 0 takes in -1 to 1, edges included. The
    // centre's second component is world z.
    if (std::abs(point.x - plane.centre.x) > plane.size.x / 2.0f ||
        std::abs(point.z - plane.centre.y) > plane.size.y / 2.0f)
        return {};
    // The plane's up is its normal, whichever side the ray came from: a caller
    // tells the back from the front by where the camera is.
    ArHit hit;
    hit.position = point;
    hit.onPlane = true;
    return {hit};
}

} // namespace Platform
