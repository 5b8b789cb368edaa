#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/ar/ArImageStates.h"
#include "platform/ar/ArSession.h"
#include "platform/camera/CameraIntrinsics.h"
#include "platform/camera/CameraSource.h"
#include "platform/engine/PlatformPoller.h"
#include "platform/vision/MarkerRecognizer.h"

namespace Engine {
class Log;
} // namespace Engine

namespace Platform {

class MarkerRecognitionWorker;

// An AR session on a fixed camera (the camera is the world's origin, looking
// along +z): a CameraSource gives the pictures, a worker thread recognises
// the image database's pictures in them and measures their poses.
//
// Once a frame, at the runtime's poll stage, the session applies the result
// of the frame handed to the worker before, takes the frame due now from the
// source, copies it into the camera picture and hands it (grey) to the
// worker when the worker is free and the database holds a picture. In
// lockstep (headless runs) it first waits for the job in flight, so frame k's
// result is applied at poll k + 1 whatever the machine's speed; otherwise
// frames that arrive while the worker is busy are shown but not recognised.
//
// The camera runs only while a scene uses the session (asks for its picture,
// its database, its updates or a hit test): after half a second without a
// question it idles, and its own clock, which the source plays by, stands
// still, so a video starts where it stopped when the scan scene opens again.
class CameraArSession final : public ArSession,
                              public ArImageDatabase,
                              public Engine::PlatformPoller {
public:
    using Clock = std::function<double()>;

    // Every field states its default.
    struct Options {
        int detectEvery{10};          // recognised frames between full detections while following
        double stopAfterSeconds{3.0}; // a lost picture is Stopped when unseen this long
        float smoothing{0.3f};        // the previous pose's weight against jitter
        bool lockstep{false};         // wait for each frame's recognition (virtual time)
        double lockstepWaitSeconds{5.0}; // the most a lockstep poll waits for it
        Vision::MarkerRecognizer::Options recognizer{};
    };

    CameraArSession(std::unique_ptr<CameraSource> source, CameraIntrinsics intrinsics, Clock clock,
                    Engine::Log* log, Options options);
    // A session whose camera could not be opened: Stopped, and Unsupported
    // to availability questions; `reason` goes to the log.
    static std::unique_ptr<CameraArSession> Unavailable(const std::string& reason,
                                                        Engine::Log* log);
    ~CameraArSession() override;

    // ArSession
    void CheckAvailability(std::function<void(ArAvailability)> onAnswer) override;
    std::vector<ArHit> HitTest(glm::vec2 viewportPoint, const Engine::Camera& camera) override;
    ArSessionStatus Status() const override { return m_Status; }
    ArImageDatabase* ImageDatabase() override {
        Use();
        return this;
    }
    void GetUpdatedAugmentedImages(std::vector<ArAugmentedImage>& out) override {
        Use();
        out = m_Updates;
    }
    ArAnchorId CreateAnchor(const ArPose& pose) override;
    std::optional<ArPose> AnchorPose(ArAnchorId id) const override;
    void DetachAnchor(ArAnchorId id) override { m_Anchors.erase(id); }
    std::shared_ptr<const Engine::Texture2D> CameraPicture() const override {
        Use();
        return m_Picture;
    }
    float CameraFieldOfView() const override;
    float CameraAspect() const override;

    // ArImageDatabase
    int AddImage(const std::string& name, const Engine::Texture2D& picture,
                 float widthInMetres) override;
    int Count() const override { return m_Images.Count(); }

    // Engine::PlatformPoller
    void Poll() override;
    bool Busy() const override;
    bool WaitForActivity(double maxSeconds) override;

    // The ray (origin, direction: world space) against the planes of the
    // pictures tracked now, inside each picture; nearest first.
    std::vector<ArHit> HitImages(glm::vec3 origin, glm::vec3 direction) const;
    const CameraIntrinsics& Intrinsics() const { return m_Intrinsics; }
    // Seconds the camera has run (its clock stands still while it idles).
    double CameraTime() const { return m_CameraTime; }

    // The physical width counted for a picture added with `width` metres.
    static float PrintedWidth(float width);

private:
    CameraArSession(Engine::Log* log, Options options);

    void AnswerAvailability();
    // Marks the session as used in this frame.
    void Use() const { m_Used = true; }
    void ApplyRecognition(double now);
    void TakeFrame(double now);
    void ShowPicture(const cv::Mat& bgr);
    void Stop(const std::string& reason);
    void Note(const std::string& line) const;

    std::unique_ptr<CameraSource> m_Source;
    CameraIntrinsics m_Intrinsics;
    Clock m_Clock;
    Engine::Log* m_Log;
    Options m_Options;
    ArSessionStatus m_Status{ArSessionStatus::Initializing};
    std::shared_ptr<Engine::Texture2D> m_Picture;
    cv::Mat m_Rgba; // the picture's bytes, kept to avoid a fresh allocation a frame
    ArImageStates m_Images;
    std::vector<ArAugmentedImage> m_Updates;
    std::map<ArAnchorId, ArPose> m_Anchors;
    ArAnchorId m_NextAnchor{1};
    std::deque<std::function<void(ArAvailability)>> m_Questions;
    std::optional<double> m_LastPoll;
    mutable bool m_Used{false}; // asked for something since the last poll
    double m_UnusedSince{-std::numeric_limits<double>::infinity()}; // the last poll after a use
    double m_CameraTime{0.0};                                       // the camera's own clock
    bool m_Running{false};                                          // the last poll ran the camera
    bool m_WarnedSlow{false};
    std::unique_ptr<MarkerRecognitionWorker> m_Worker; // last: goes first, joining its thread
};

} // namespace Platform
