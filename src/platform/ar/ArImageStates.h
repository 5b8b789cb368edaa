#pragma once

#include <string>
#include <vector>

#include "platform/ar/ArAugmentedImage.h"

namespace Platform {

// The tracking state of every picture of a session's image database, moved on
// once a frame by what recognition saw. A picture seen is Tracking and is
// reported in every frame while it stays seen; one missing from a
// recognised frame is reported once as Paused (its last pose kept), and once
// more as Stopped when it has not been seen again for `stopAfterSeconds`.
// A frame without a new recognition result changes no state. Poses are
// smoothed lightly against jitter (`smoothing`: the previous pose's weight).
class ArImageStates {
public:
    struct Sighting {
        int index{-1};
        ArPose pose;
    };

    explicit ArImageStates(double stopAfterSeconds = 3.0, float smoothing = 0.3f)
        : m_StopAfter(stopAfterSeconds), m_Smoothing(smoothing) {}

    // Appends a picture (its index is the count before); extents in metres.
    int Add(std::string name, float extentX, float extentZ);
    int Count() const { return static_cast<int>(m_Images.size()); }
    const ArAugmentedImage& Image(int index) const {
        return m_Images[static_cast<std::size_t>(index)].image;
    }

    // One frame at `now`: `seen` is the newest recognition result, or null
    // when none arrived. `updates` (cleared first) gets the pictures whose
    // state or pose this frame touched, in database order.
    void Frame(double now, const std::vector<Sighting>* seen,
               std::vector<ArAugmentedImage>& updates);

private:
    struct Entry {
        ArAugmentedImage image;
        bool everSeen{false};
        bool seenNow{false};
        double lastSeen{0.0};
    };

    void See(Entry& entry, const ArPose& pose, double now);
    ArPose Smoothed(const ArPose& previous, const ArPose& next) const;

    std::vector<Entry> m_Images;
    double m_StopAfter;
    float m_Smoothing;
};

} // namespace Platform
