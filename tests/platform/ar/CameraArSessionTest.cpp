/*
 * Runs the camera AR session on folders of drawn frames and checks its status, camera picture,
 * image tracking, hit tests and anchors. The fixture writes the frames, Install() puts a session
 * into the runtime's services, and StepFrame() advances the runtime and then reads the updates.
 * The session takes its time from the runtime's clock, so the number of steps decides which camera
 * frame is due. It runs only while it is being used: asking for the picture or reading the updates
 * keeps it going. The last tests use a rig of their own for sources that fail.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/ar/ARCameraBackground.h"
#include "platform/ar/ArAnchor.h"
#include "platform/ar/ArMarkerFrames.h"
#include "platform/ar/CameraArSession.h"
#include "platform/camera/FrameFolderCameraSource.h"
#include "platform/engine/Services.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Camera.h"
#include "support/RuntimeRig.h"
#include "support/ScratchFolder.h"

namespace {

using Platform::ArAugmentedImage;
using Platform::ArPose;
using Platform::ArSessionStatus;
using Platform::ArTrackingState;
using Platform::CameraArSession;

constexpr int kMarkerFrames = 30;     // one second at 30 fps with the marker in view
constexpr int kEmptyFrames = 10;      // then the backdrop alone
constexpr float kPrintedWidth = 0.2f; // metres
constexpr float kPixelWidth = 256.0f; // the marker's width in the frame
// This is 80 pixels right of and 40 pixels above the centre of a 640 by 480 frame, so a wrong sign
// or swapped axes in the measured position would show.
const cv::Point2f kCentre{400.0f, 200.0f};

// A folder of camera frames showing the marker frontally, right of and above
// the frame's centre, then leaving; and a session on it in a headless runtime.
class CameraSession : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    void SetUp() override {
        // The quad keeps the marker's proportions of 320 by 240, so it is 256 by 192 pixels and
        // lies wholly inside the frame.
        const auto quad = ArTest::Frontal(kCentre, kPixelWidth, marker.size());
        for (int k = 0; k < kMarkerFrames + kEmptyFrames; ++k)
            ArTest::WriteFrame(folder.Path(), k,
                               ArTest::CameraFrame(marker, k < kMarkerFrames ? &quad : nullptr));
    }

    // Opens the frame folder and gives the new session to the runtime's services, which own it
    // from then on. The reference returned is valid until the session is removed from the services
    // or the runtime goes away.
    CameraArSession& Install() {
        auto source = Platform::FrameFolderCameraSource::Open(folder.Path().string());
        EXPECT_TRUE(source) << source.ErrorText();
        CameraArSession::Options options;
        // Tests with tight frame limits, and the one that compares two runs, build on recognition
        // results landing in the same frame each time.
        options.lockstep = true;
        // Without smoothing a reported pose is the measured one and can be compared with the
        // computed position.
        options.smoothing = 0.0f;
        auto owned = std::make_unique<CameraArSession>(
            source.ReleaseValue(), Platform::CameraIntrinsics::FromFieldOfView({640, 480}),
            [this] { return runtime.GetTime().UnscaledNow(); }, &runtime.GetLog(), options);
        // The reference is taken before the move below, which leaves the pointer empty.
        CameraArSession& session = *owned;
        runtime.Services().Set<Platform::ArSession>(std::move(owned));
        return session;
    }

    // Steps one frame and returns what the session reports for it.
    std::vector<ArAugmentedImage> StepFrame(CameraArSession& session) {
        // The step comes first, so the updates read afterwards belong to the frame that has just
        // run.
        runtime.Step();
        std::vector<ArAugmentedImage> updates;
        session.GetUpdatedAugmentedImages(updates);
        return updates;
    }

    // Returns the first tracked image, or nothing once maxFrames steps have gone by. The default
    // of 20 steps is a third of a second at 60 fps, well within the one second in which the marker
    // is in view.
    std::optional<ArAugmentedImage> StepUntilTracked(CameraArSession& session, int maxFrames = 20) {
        for (int i = 0; i < maxFrames; ++i)
            for (const auto& image : StepFrame(session))
                if (image.trackingState == ArTrackingState::Tracking)
                    return image;
        return std::nullopt;
    }

    // Both members are constructed before SetUp runs, which draws the marker into the frames it
    // writes to the folder.
    cv::Mat marker = ArTest::TexturedMarker();
    TestSupport::ScratchFolder folder{"ar-session"};
};

TEST_F(CameraSession, ShowsTheCameraPictureFromTheFirstFrame) {
    CameraArSession& session = Install();
    EXPECT_EQ(session.Status(), ArSessionStatus::Initializing);
    auto picture = session.CameraPicture(); // a scene asks: the camera runs
    runtime.Step();
    EXPECT_EQ(session.Status(), ArSessionStatus::Tracking);
    ASSERT_TRUE(picture);
    // The texture was handed out before the first step and is filled in place, so the pointer
    // taken earlier shows the new content.
    ASSERT_EQ(picture->Width(), 640);
    ASSERT_EQ(picture->Height(), 480);
    // The picture is the frame in RGBA, top row first.
    const cv::Mat frame = ArTest::CameraFrame(marker, nullptr);
    // OpenCV takes row before column and stores blue first, so at(470, 5) matches pixel (5, 470)
    // with red and blue swapped. This spot lies outside the marker, so a frame drawn without it
    // has the same colour there. The backdrop changes from row to row, so a picture turned upside
    // down would not match.
    const cv::Vec3b bgr = frame.at<cv::Vec3b>(470, 5);
    const glm::u8vec4 rgba = picture->GetPixel(5, 470);
    EXPECT_EQ(rgba, glm::u8vec4(bgr[2], bgr[1], bgr[0], 255));
    EXPECT_EQ(picture->MipCount(), Engine::Texture2D::MipCountFor(640, 480));
    const auto revision = picture->Revision();
    // Two steps make one camera frame at 30 fps, and the picture is asked for before each of them
    // to keep the camera running.
    session.CameraPicture();
    runtime.Step(); // runtime frame 2 of 60 fps: no new camera frame yet
    session.CameraPicture();
    runtime.Step();
    EXPECT_GT(picture->Revision(), revision);
    EXPECT_NEAR(session.CameraAspect(), 4.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(session.CameraFieldOfView(), session.Intrinsics().VerticalFieldOfView(), 1e-4);
}

// A camera nobody asks for stands still, its clock too, so a video plays on
// from where it was when the scan scene opens again.
TEST_F(CameraSession, RunsOnlyWhileAsked) {
    CameraArSession& session = Install();
    for (int frame = 0; frame < 30; ++frame)
        runtime.Step();
    EXPECT_EQ(session.Status(), ArSessionStatus::Initializing);
    EXPECT_EQ(session.CameraTime(), 0.0);
    for (int frame = 0; frame < 60; ++frame) {
        session.CameraPicture();
        runtime.Step();
    }
    EXPECT_EQ(session.Status(), ArSessionStatus::Tracking);
    const double asked = session.CameraTime();
    // The first asked frame starts the camera's clock at 0, so after 60 frames only 59 steps of
    // 1/60 s have been counted.
    EXPECT_NEAR(asked, 59.0 / 60.0, 1e-6);
    // Unasked, it runs out its half second and stops.
    for (int frame = 0; frame < 120; ++frame)
        runtime.Step();
    // The tolerance is one runtime frame, because the stop may fall on either side of the half
    // second.
    EXPECT_NEAR(session.CameraTime(), asked + 0.5, 1.0 / 60.0 + 1e-6);
}

TEST_F(CameraSession, TracksAnAddedPictureAtTheDepthItsPrintedWidthGives) {
    CameraArSession& session = Install();
    const auto texture = ArTest::AsTexture(marker);
    ASSERT_EQ(session.ImageDatabase()->AddImage("42", *texture, kPrintedWidth), 0);
    EXPECT_EQ(session.ImageDatabase()->Count(), 1);

    auto tracked = StepUntilTracked(session);
    ASSERT_TRUE(tracked) << "never tracked";
    EXPECT_EQ(tracked->name, "42");
    EXPECT_EQ(tracked->index, 0);
    EXPECT_FLOAT_EQ(tracked->extentX, kPrintedWidth);
    // The depth of the printed picture follows from its proportions: 0.2 * 240 / 320 = 0.15 m.
    EXPECT_FLOAT_EQ(tracked->extentZ, kPrintedWidth * 240.0f / 320.0f);
    // depth = fx * printed width / width in pixels; x and y from the offset.
    const auto& camera = session.Intrinsics();
    // With 60 degrees across 640 pixels, fx is 320 / tan(30 degrees), about 554, so the depth is
    // 554 * 0.2 / 256 = 0.433 m. The offsets of 80 and 40 pixels then come to about 0.0625 m in x
    // and 0.031 m in y. Pixel rows count downwards, which is why y is taken as 240 minus the row.
    const float depth = static_cast<float>(camera.fx) * kPrintedWidth / kPixelWidth;
    const glm::vec3 expected{(kCentre.x - 320.0f) * depth / static_cast<float>(camera.fx),
                             (240.0f - kCentre.y) * depth / static_cast<float>(camera.fy), depth};
    const glm::vec3 measured = tracked->centerPose.position;
    EXPECT_NEAR(measured.z, expected.z, expected.z * 0.02f);
    EXPECT_NEAR(measured.x, expected.x, 0.005f);
    EXPECT_NEAR(measured.y, expected.y, 0.005f);
    // The camera looks along +z. The pose's y axis is the picture's normal and points back at the
    // camera, and its z axis points to the picture's top edge.
    const glm::vec3 normal = tracked->centerPose.rotation * glm::vec3(0, 1, 0);
    EXPECT_GT(glm::dot(normal, glm::vec3(0, 0, -1)), 0.99f);
    const glm::vec3 up = tracked->centerPose.rotation * glm::vec3(0, 0, 1);
    EXPECT_GT(glm::dot(up, glm::vec3(0, 1, 0)), 0.99f);
}

TEST_F(CameraSession, ReportsThePictureEveryFrameThenPausedOnceThenStopped) {
    CameraArSession& session = Install();
    ASSERT_EQ(session.ImageDatabase()->AddImage("42", *ArTest::AsTexture(marker), kPrintedWidth),
              0);
    ASSERT_TRUE(StepUntilTracked(session));
    // Runtime frames at 60 fps: the marker's last camera frame is shown until
    // one second in, and its recognition lands a frame later.
    // Each frame's report as a word ("-" for none), runs of one word merged.
    std::string reports;
    std::string previous;
    std::optional<ArPose> lastTracked;
    std::optional<ArPose> paused;
    // Five seconds take in the whole course: the marker is lost at about 1 s and stopped three
    // seconds after that, at about 4 s.
    while (runtime.GetTime().UnscaledNow() < 5.0) {
        const auto updates = StepFrame(session);
        ASSERT_LE(updates.size(), 1u);
        std::string word = "-";
        if (!updates.empty()) {
            const ArAugmentedImage& image = updates.front();
            word = Platform::ArTrackingStateName(image.trackingState);
            const double now = runtime.GetTime().UnscaledNow();
            if (image.trackingState == ArTrackingState::Tracking)
                lastTracked = image.centerPose;
            if (image.trackingState == ArTrackingState::Paused) {
                paused = image.centerPose;
                EXPECT_NEAR(now, 1.0, 0.1);
            }
            if (image.trackingState == ArTrackingState::Stopped) {
                EXPECT_NEAR(now, 4.0, 0.1);
            }
        }
        // A word is added only when it differs from the one before, so the string holds the order
        // of the states and not how many frames each lasted.
        if (word != previous)
            reports += (reports.empty() ? "" : " ") + word;
        previous = word;
    }
    // Tracked in every frame up to the loss, then one Paused and one Stopped.
    EXPECT_EQ(reports, "Tracking Paused - Stopped -");
    ASSERT_TRUE(paused && lastTracked);
    // Losing the picture must not move it, so the paused pose equals the last tracked one exactly.
    EXPECT_EQ(paused->position, lastTracked->position);
    // Once stopped, the picture is no longer reported, and a ray aimed straight at its last
    // position meets nothing.
    std::vector<ArAugmentedImage> after;
    session.GetUpdatedAugmentedImages(after);
    EXPECT_TRUE(after.empty());
    EXPECT_TRUE(session.HitImages({0, 0, 0}, glm::normalize(lastTracked->position)).empty());
}

TEST_F(CameraSession, RunsAreTheSameFrameForFrame) {
    auto record = [this] {
        std::vector<std::string> lines;
        // Each run gets a new session that plays the folder from the start. The runtime and its
        // clock carry on between the runs, so the lines count frames from the start of their own
        // run and leave out the absolute time.
        CameraArSession& session = Install();
        session.ImageDatabase()->AddImage("42", *ArTest::AsTexture(marker), kPrintedWidth);
        // At 60 fps, 90 frames are 1.5 s, which takes in both the tracking and the loss at about
        // one second.
        for (int frame = 0; frame < 90; ++frame)
            for (const auto& image : StepFrame(session))
                lines.push_back(std::to_string(frame) + " " +
                                Platform::ArTrackingStateName(image.trackingState) + " " +
                                std::to_string(image.centerPose.position.x) + " " +
                                std::to_string(image.centerPose.position.z));
        runtime.Services().Remove<Platform::ArSession>();
        return lines;
    };
    const auto first = record();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(record(), first);
}

TEST_F(CameraSession, HitTestsMeetTheTrackedPictureInsideItsOutline) {
    CameraArSession& session = Install();
    session.ImageDatabase()->AddImage("42", *ArTest::AsTexture(marker), kPrintedWidth);
    auto tracked = StepUntilTracked(session);
    ASSERT_TRUE(tracked);
    const ArPose pose = tracked->centerPose;
    // The pose's x axis runs along the picture's width.
    const glm::vec3 across = pose.rotation * glm::vec3(1, 0, 0);

    // Through a scene camera at the origin: the picture's centre in its view.
    Engine::GameObject& object = Create("AR Camera");
    auto* camera = object.AddComponent<Engine::Camera>();
    // The scene camera stands at the origin like the session's own camera. With the same field of
    // view, a viewport point leads back to the ray it came from.
    camera->fieldOfView = session.CameraFieldOfView();
    const glm::vec3 viewport = camera->WorldToViewportPoint(pose.position);
    const auto hits = session.HitTest({viewport.x, viewport.y}, *camera);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(hits[0].onPlane);
    EXPECT_LT(glm::length(hits[0].position - pose.position), 0.002f);
    EXPECT_GT(std::abs(glm::dot(hits[0].rotation, pose.rotation)), 0.9999f);

    // Rays from the camera to points near the picture's left edge.
    struct Case {
        float offset; // along the width, in half widths
        bool hits;
    };
    // Half the printed width is 0.1 m. The offset of -0.9 lies 9 cm from the centre and inside the
    // outline, while -1.1 lies 11 cm out, 1 cm past the edge.
    for (const Case c : {Case{-0.9f, true}, Case{-1.1f, false}, Case{0.5f, true}}) {
        const glm::vec3 target = pose.position + across * (c.offset * kPrintedWidth / 2.0f);
        EXPECT_EQ(session.HitImages({0, 0, 0}, glm::normalize(target)).size(), c.hits ? 1u : 0u)
            << c.offset;
    }
}

TEST_F(CameraSession, AnchorsStayWhereTheyWereMadeUntilDetached) {
    CameraArSession& session = Install();
    ArPose pose;
    pose.position = {0.1f, 0.2f, 0.5f};
    pose.rotation = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));

    Engine::GameObject& object = Create("Anchored");
    auto* anchor = object.AddComponent<Platform::ArAnchor>();
    ASSERT_TRUE(anchor->Attach(pose));
    const Platform::ArAnchorId id = anchor->Id();
    // 0 stands for no anchor: it is what CreateAnchor gives when the camera is unavailable.
    EXPECT_NE(id, 0u);
    // The object was created without a placement of its own, so after this step its position and
    // rotation must come from the anchor.
    runtime.Step();
    EXPECT_EQ(object.GetTransform().Position(), pose.position);
    EXPECT_GT(std::abs(glm::dot(object.GetTransform().Rotation(), pose.rotation)), 0.9999f);

    const Platform::ArAnchorId other = session.CreateAnchor(ArPose{});
    EXPECT_NE(other, id);
    ASSERT_TRUE(session.AnchorPose(id));
    EXPECT_EQ(session.AnchorPose(id)->position, pose.position);

    // Destroying the object also detaches the anchor that its component made. The other anchor was
    // made on the session directly and has no object, so it stays until DetachAnchor is called
    // with its id.
    runtime.Destroy(object);
    runtime.Step();
    EXPECT_FALSE(session.AnchorPose(id));
    EXPECT_TRUE(session.AnchorPose(other));
    session.DetachAnchor(other);
    EXPECT_FALSE(session.AnchorPose(other));
}

TEST_F(CameraSession, TheBackgroundComponentGivesTheCameraThePictureAndFieldOfView) {
    CameraArSession& session = Install();
    Engine::GameObject& object = Create("AR Camera");
    auto* camera = object.AddComponent<Engine::Camera>();
    object.AddComponent<Platform::ARCameraBackground>();
    runtime.Step();
    EXPECT_EQ(camera->BackgroundPicture(), session.CameraPicture());
    EXPECT_FLOAT_EQ(camera->fieldOfView, session.CameraFieldOfView());
    // The camera takes the vertical angle, and 60 degrees across a 4:3 frame give 2 * atan(tan(30
    // degrees) * 3 / 4), about 46.8 degrees.
    EXPECT_LT(camera->fieldOfView, 50.0f); // 60 degrees across a 4:3 frame
}

TEST_F(CameraSession, AvailabilityIsAnsweredInALaterFrame) {
    CameraArSession& session = Install();
    std::optional<Platform::ArAvailability> answer;
    // The callback is not run inside this call but during a later step, so the variable it
    // captures by reference has to live until then.
    session.CheckAvailability([&answer](Platform::ArAvailability a) { answer = a; });
    EXPECT_FALSE(answer);
    runtime.Step();
    EXPECT_EQ(answer, Platform::ArAvailability::SupportedInstalled);
}

// Pictures are learnt off the main thread: a plain one is refused in the log
// later, and the pictures after it keep the indexes the database gave them.
TEST_F(CameraSession, PlainPicturesAreRefusedWithTheReasonLoggedAndTheRestKeepTheirIndexes) {
    CameraArSession& session = Install();
    // A single even grey has no corners or edges for the recogniser to learn.
    const cv::Mat plain(240, 320, CV_8UC3, cv::Scalar(200, 200, 200));
    // The index is given out before the picture has been learnt, so a picture refused later still
    // uses up index 0 and counts in Count(). The marker therefore gets index 1 and is reported
    // under it.
    EXPECT_EQ(session.ImageDatabase()->AddImage("plain", *ArTest::AsTexture(plain), 0.1f), 0);
    EXPECT_EQ(session.ImageDatabase()->AddImage("42", *ArTest::AsTexture(marker), kPrintedWidth),
              1);
    EXPECT_EQ(session.ImageDatabase()->Count(), 2);
    auto tracked = StepUntilTracked(session);
    ASSERT_TRUE(tracked) << "never tracked";
    EXPECT_EQ(tracked->name, "42");
    EXPECT_EQ(tracked->index, 1);
    EXPECT_TRUE(log->Contains("cannot add plain"));
}

TEST(CameraSessionFailures, ASourceThatFailsStopsTheSession) {
    TestSupport::RuntimeRig rig;
    TestSupport::ScratchFolder folder{"ar-session-broken"};
    // Without a quad the marker is not read, so an empty one will do. The first frame is a valid
    // picture and the second is text, so opening the folder succeeds and the failure comes while
    // the camera is running.
    ArTest::WriteFrame(folder.Path(), 0, ArTest::CameraFrame(cv::Mat(), nullptr));
    folder.Write("frame-0001.png", "not a picture");
    auto source = Platform::FrameFolderCameraSource::Open(folder.Path().string());
    ASSERT_TRUE(source);
    auto* session =
        rig.runtime.Services().Set<Platform::ArSession>(std::make_unique<CameraArSession>(
            source.ReleaseValue(), Platform::CameraIntrinsics::FromFieldOfView({640, 480}),
            [&rig] { return rig.runtime.GetTime().UnscaledNow(); }, &rig.runtime.GetLog(),
            CameraArSession::Options{}));
    ASSERT_TRUE(rig.StepUntil(
        [&] {
            // The camera stands still unless asked, so each check asks for the picture first;
            // otherwise the broken frame would not be reached.
            session->CameraPicture();
            return session->Status() == ArSessionStatus::Stopped;
        },
        10));
    EXPECT_TRUE(rig.log->Contains("frame-0001.png"));
    // A session that has stopped on a failed source answers as unsupported, although the source
    // had opened.
    std::optional<Platform::ArAvailability> answer;
    session->CheckAvailability([&answer](Platform::ArAvailability a) { answer = a; });
    rig.runtime.Step();
    EXPECT_EQ(answer, Platform::ArAvailability::Unsupported);
}

TEST(CameraSessionFailures, AnUnavailableCameraGivesAStoppedUnsupportedSession) {
    TestSupport::RuntimeRig rig;
    // This session has no camera source. It starts out stopped, logs the reason it was given, and
    // still takes calls, so a scene can run without a camera and learn from the answers that AR is
    // not to be had.
    auto* session = rig.runtime.Services().Set<Platform::ArSession>(
        CameraArSession::Unavailable("cannot open the camera /dev/video7", &rig.runtime.GetLog()));
    EXPECT_EQ(session->Status(), ArSessionStatus::Stopped);
    EXPECT_TRUE(rig.log->Contains("/dev/video7"));
    EXPECT_FALSE(session->CameraPicture());
    std::optional<Platform::ArAvailability> answer;
    session->CheckAvailability([&answer](Platform::ArAvailability a) { answer = a; });
    rig.runtime.Step();
    EXPECT_EQ(answer, Platform::ArAvailability::Unsupported);
    const cv::Mat marker = ArTest::TexturedMarker();
    // Refusals show in the return values, -1 for a picture and 0 for an anchor. Added pictures are
    // numbered from 0 and made anchors have other ids, so neither value can be mistaken for a
    // success.
    EXPECT_EQ(session->ImageDatabase()->AddImage("1", *ArTest::AsTexture(marker), 0.1f), -1);
    EXPECT_EQ(session->CreateAnchor(ArPose{}), 0u);
}

} // namespace
