#pragma once

// An AR session without a camera for the scan scene's tests: its image
// database records what was added, the pictures "in view" are reported as
// updated in every frame (as a real session reports a tracked picture), and
// anchors stay where they were made.

#include <map>
#include <string>
#include <vector>

#include "platform/ar/ArSession.h"
#include "platform/engine/Texture2D.h"

namespace ArTests {

class SimulatedImageSession final : public Platform::ArSession {
public:
    struct Entry {
        std::string name;
        float widthInMetres;
    };

    class Database final : public Platform::ArImageDatabase {
    public:
        int AddImage(const std::string& name, const Engine::Texture2D&, float width) override {
            entries.push_back({name, width});
            return static_cast<int>(entries.size()) - 1;
        }
        int Count() const override { return static_cast<int>(entries.size()); }
        std::vector<Entry> entries;
    };

    void CheckAvailability(std::function<void(Platform::ArAvailability)> onAnswer) override {
        onAnswer(Platform::ArAvailability::SupportedInstalled);
    }
    std::vector<Platform::ArHit> HitTest(glm::vec2, const Engine::Camera&) override { return {}; }
    Platform::ArSessionStatus Status() const override { return status; }
    Platform::ArImageDatabase* ImageDatabase() override { return &database; }
    void GetUpdatedAugmentedImages(std::vector<Platform::ArAugmentedImage>& out) override {
        out = inView;
    }
    Platform::ArAnchorId CreateAnchor(const Platform::ArPose& pose) override {
        anchors[++lastAnchor] = pose;
        return lastAnchor;
    }
    std::optional<Platform::ArPose> AnchorPose(Platform::ArAnchorId id) const override {
        auto found = anchors.find(id);
        return found == anchors.end() ? std::nullopt : std::optional(found->second);
    }
    void DetachAnchor(Platform::ArAnchorId id) override { anchors.erase(id); }

    // A packaging picture tracked at `position`, its printed size in metres.
    static Platform::ArAugmentedImage Picture(const std::string& name, glm::vec3 position,
                                              float width = 0.2f, float height = 0.15f) {
        Platform::ArAugmentedImage image;
        image.name = name;
        image.trackingState = Platform::ArTrackingState::Tracking;
        image.centerPose.position = position;
        image.extentX = width;
        image.extentZ = height;
        return image;
    }

    Platform::ArSessionStatus status{Platform::ArSessionStatus::Tracking};
    Database database;
    std::vector<Platform::ArAugmentedImage> inView;
    std::map<Platform::ArAnchorId, Platform::ArPose> anchors;
    Platform::ArAnchorId lastAnchor{0};
};

} // namespace ArTests
