/*
 * Keeps one entry per added picture and moves it between Tracking, Paused and Stopped. Frame first
 * lets See write new poses and times into the sighted entries, then walks the list once to age the
 * rest and collect the report. An entry's position is its index, by which sightings find it, so
 * entries are only appended.
 */
#include "platform/ar/ArImageStates.h"

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Platform {

int ArImageStates::Add(std::string name, float extentX, float extentZ) {
    Entry entry;
    entry.image.index = Count();
    entry.image.name = std::move(name);
    entry.image.extentX = extentX;
    entry.image.extentZ = extentZ;
    entry.image.trackingState = ArTrackingState::Stopped;
    m_Images.push_back(std::move(entry));
    return m_Images.back().image.index;
}

void ArImageStates::Frame(double now, const std::vector<Sighting>* seen,
                          std::vector<ArAugmentedImage>& updates) {
    updates.clear();
    if (seen) {
        for (Entry& entry : m_Images)
            entry.seenNow = false;
        // An index outside the list is skipped; a second sighting of the same picture is smoothed
        // against the first.
        for (const Sighting& sighting : *seen)
            if (sighting.index >= 0 && sighting.index < Count())
                See(m_Images[static_cast<std::size_t>(sighting.index)], sighting.pose, now);
    }
    for (Entry& entry : m_Images) {
        if (!entry.everSeen)
            continue;
        ArAugmentedImage& image = entry.image;
        switch (image.trackingState) {
        case ArTrackingState::Tracking:
            // Without a new result the picture stays Tracking and is reported again with its old
            // pose.
            if (seen && !entry.seenNow)
                image.trackingState = ArTrackingState::Paused;
            updates.push_back(image);
            break;
        case ArTrackingState::Paused:
            // Time counts from the last sighting, not from the pause, and runs on in frames
            // without a result: last seen at 10.0 with a limit of 3.0, a paused picture stops at
            // the first frame from 13.0 on.
            if (now - entry.lastSeen >= m_StopAfter) {
                image.trackingState = ArTrackingState::Stopped;
                updates.push_back(image);
            }
            break;
        case ArTrackingState::Stopped:
            break;
        }
    }
}

void ArImageStates::See(Entry& entry, const ArPose& pose, double now) {
    ArAugmentedImage& image = entry.image;
    // A picture found again starts from its new pose rather than gliding from
    // where it was lost.
    const bool continuing = image.trackingState == ArTrackingState::Tracking;
    image.centerPose = continuing ? Smoothed(image.centerPose, pose) : pose;
    image.trackingState = ArTrackingState::Tracking;
    entry.everSeen = true;
    entry.seenNow = true;
    entry.lastSeen = now;
}

ArPose ArImageStates::Smoothed(const ArPose& previous, const ArPose& next) const {
    const float keep = m_Smoothing;
    ArPose pose;
    // The weight belongs to the second argument: with 0.3, x going from 1.0 to 2.0 gives 1.7.
    pose.position = glm::mix(next.position, previous.position, keep);
    pose.rotation = glm::normalize(glm::slerp(next.rotation, previous.rotation, keep));
    return pose;
}

} // namespace Platform
