/*
 * Runs an AR session from a fixed camera's frames, with picture recognition left to a worker. Poll
 * drives it: it answers availability questions, advances the camera's clock if the session was
 * used lately, passes the worker's last result to the image states, then shows the next frame and
 * may submit it. HitTest and the update list read what the last poll left, and asking for them
 * keeps the camera running. Once Stopped, the session takes no more frames, though a result still
 * in flight is applied.
 */
#include "platform/ar/CameraArSession.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/ar/MarkerRecognitionWorker.h"
#include "platform/camera/CameraFrames.h"
#include "platform/engine/Log.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/scene3d/Camera.h"

namespace Platform {

namespace {

constexpr float kUnknownWidth = 0.1f;     // metres, for a picture added with no width
constexpr double kIdleAfterSeconds = 0.5; // unused this long, the camera stands still

} // namespace

CameraArSession::CameraArSession(std::unique_ptr<CameraSource> source, CameraIntrinsics intrinsics,
                                 Clock clock, Engine::Log* log, Options options)
    : m_Source(std::move(source)), m_Intrinsics(intrinsics), m_Clock(std::move(clock)), m_Log(log),
      m_Options(options), m_Images(options.stopAfterSeconds, options.smoothing) {
    // Without a source, 1 by 1 stands in so that the texture and the intrinsics still get a
    // non-zero size.
    const cv::Size size = m_Source ? m_Source->FrameSize() : cv::Size(1, 1);
    // Must come before the worker is built, since it receives these intrinsics and they have to
    // match the pixel size of the frames submitted to it.
    m_Intrinsics = m_Intrinsics.ScaledTo(size);
    m_Picture = std::make_shared<Engine::Texture2D>(size.width, size.height);
    m_Worker = std::make_unique<MarkerRecognitionWorker>(m_Options.recognizer, m_Intrinsics,
                                                         m_Options.detectEvery);
}

// Leaves source, clock and worker empty: Poll then ends after the availability answers, AddImage
// returns -1 and CameraPicture is null.
CameraArSession::CameraArSession(Engine::Log* log, Options options)
    : m_Log(log), m_Options(options), m_Status(ArSessionStatus::Stopped),
      m_Images(options.stopAfterSeconds, options.smoothing) {}

std::unique_ptr<CameraArSession> CameraArSession::Unavailable(const std::string& reason,
                                                              Engine::Log* log) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<CameraArSession> session(new CameraArSession(log, Options{}));
    session->Note("AR camera session stopped: " + reason);
    return session;
}

CameraArSession::~CameraArSession() = default;

float CameraArSession::PrintedWidth(float width) {
    // Zero, negative, infinite and NaN widths all become 0.1 m.
    return std::isfinite(width) && width > 0.0f ? width : kUnknownWidth;
}

void CameraArSession::CheckAvailability(std::function<void(ArAvailability)> onAnswer) {
    if (onAnswer)
        m_Questions.push_back(std::move(onAnswer));
}

void CameraArSession::AnswerAvailability() {
    if (m_Questions.empty())
        return;
    // Questions asked while answering wait for the next poll.
    std::deque<std::function<void(ArAvailability)>> due;
    due.swap(m_Questions);
    // A session still Initializing already counts as supported; no frame need have arrived.
    const ArAvailability answer = m_Source && m_Status != ArSessionStatus::Stopped
                                      ? ArAvailability::SupportedInstalled
                                      : ArAvailability::Unsupported;
    for (auto& ask : due)
        ask(answer);
}

void CameraArSession::Poll() {
    AnswerAvailability();
    if (!m_Source || !m_Clock)
        return;
    const double now = m_Clock();
    // The runtime polls again within a frame after a wait: one step a frame.
    if (m_LastPoll && *m_LastPoll == now)
        return;
    const double elapsed = m_LastPoll ? now - *m_LastPoll : 0.0;
    m_LastPoll = now;
    // A use since the last poll restarts the idle time. m_UnusedSince begins at minus infinity, so
    // the camera does not start until the session is first used.
    if (m_Used)
        m_UnusedSince = now;
    m_Used = false;
    const bool wasRunning = m_Running;
    // If the last use was noted by the poll at 10.0, the camera still runs at 10.5 and idles at
    // 10.6.
    m_Running = now - m_UnusedSince <= kIdleAfterSeconds;
    if (!m_Running)
        return;
    // The camera's clock moves only between two polls that both ran it.
    if (wasRunning)
        m_CameraTime += elapsed;
    // Both steps get the camera's time rather than the poll clock, so a lost picture does not age
    // towards Stopped while the camera idles.
    ApplyRecognition(m_CameraTime);
    if (m_Status != ArSessionStatus::Stopped)
        TakeFrame(m_CameraTime);
}

void CameraArSession::ApplyRecognition(double now) {
    // WaitIdle is tested before the warned flag, so lockstep polls go on waiting after the single
    // warning has been given.
    if (m_Options.lockstep && m_Worker->Busy() &&
        !m_Worker->WaitIdle(m_Options.lockstepWaitSeconds) && !m_WarnedSlow) {
        m_WarnedSlow = true;
        Note("AR recognition of a frame took over " +
             std::to_string(m_Options.lockstepWaitSeconds) + " s; frames go on without it");
    }
    for (const std::string& refusal : m_Worker->TakeRefusals())
        Note("AR image database: cannot add " + refusal);
    std::optional<MarkerRecognitionWorker::Result> result = m_Worker->TakeResult();
    if (result && !result->fault.empty())
        Note("AR recognition failed on a frame: " + result->fault);
    // Null says that no result came and keeps tracked pictures tracked; a result with an empty
    // list pauses them. A result with a fault is passed on like any other.
    m_Images.Frame(now, result ? &result->seen : nullptr, m_Updates);
}

void CameraArSession::TakeFrame(double now) {
    std::optional<cv::Mat> frame = m_Source->Next(now);
    // A missing frame alone is no failure: the old picture stays up and the status holds unless
    // the source says it has failed.
    if (!frame) {
        if (m_Source->Failed())
            Stop(m_Source->FailureText());
        return;
    }
    const cv::Mat bgr = CameraFrames::Fit(CameraFrames::AsBgr(*frame), m_Source->FrameSize());
    ShowPicture(bgr);
    // The first frame shown is enough for Tracking; no picture needs to have been recognised.
    if (m_Status == ArSessionStatus::Initializing) {
        m_Status = ArSessionStatus::Tracking;
        if (m_Log)
            m_Log->Info("AR camera session tracking with " + m_Source->Name());
    }
    if (m_Worker->Count() > 0 && !m_Worker->Busy())
        m_Worker->Submit(CameraFrames::AsGrey(bgr), now);
}

void CameraArSession::ShowPicture(const cv::Mat& bgr) {
    cv::cvtColor(bgr, m_Rgba, cv::COLOR_BGR2RGBA);
    // The converted image is one continuous block of four bytes a pixel: 640 by 480 gives
    // 1,228,800 bytes.
    const auto bytes = std::span<const std::uint8_t>(m_Rgba.data, m_Rgba.total() * 4);
    if (m_Picture->SetPixels(bytes))
        m_Picture->Apply(false);
}

void CameraArSession::Stop(const std::string& reason) {
    m_Status = ArSessionStatus::Stopped;
    Note("AR camera session stopped: " + reason);
}

void CameraArSession::Note(const std::string& line) const {
    if (m_Log)
        m_Log->Warning(line);
}

bool CameraArSession::Busy() const {
    // Waiting questions count as busy because only a poll can answer them.
    return !m_Questions.empty() || (m_Worker && m_Worker->Busy());
}

bool CameraArSession::WaitForActivity(double maxSeconds) {
    // Questions need no wait, as the next poll answers them; with no job in flight either, the
    // call returns false at once instead of sleeping.
    if (!m_Questions.empty())
        return true;
    if (!m_Worker || !m_Worker->Busy())
        return false;
    return m_Worker->WaitIdle(maxSeconds);
}

int CameraArSession::AddImage(const std::string& name, const Engine::Texture2D& picture,
                              float widthInMetres) {
    if (!m_Worker) {
        if (m_Log)
            m_Log->Warning("AR image database: cannot add " + name + ": the session has no camera");
        return -1;
    }
    const std::span<const std::uint8_t> pixels = picture.Pixels(0);
    // Wraps the texture's pixels without copying. The const_cast only satisfies the constructor:
    // the conversion below reads them and writes into grey, which owns its memory.
    const cv::Mat rgba(picture.Height(), picture.Width(), CV_8UC4,
                       const_cast<std::uint8_t*>(pixels.data()));
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    const float width = PrintedWidth(widthInMetres);
    // Keeps the picture's pixel aspect: 400 by 300 pixels at 0.2 m wide is 0.15 m high.
    const float height = width * static_cast<float>(picture.Height()) / picture.Width();
    // Learnt on the worker: a picture it cannot use is logged from Poll.
    const int index = m_Worker->Add(name, std::move(grey), width, height);
    // The worker and the states count the same pictures in the same order.
    m_Images.Add(name, width, height);
    return index;
}

// Ids count up from 1 and are not reused after a detach, which leaves 0 to mean failure. A stopped
// session makes no new anchors, but earlier ones can still be looked up.
ArAnchorId CameraArSession::CreateAnchor(const ArPose& pose) {
    if (m_Status == ArSessionStatus::Stopped)
        return 0;
    // The camera never moves in this session, so a world point stays where it was made.
    const ArAnchorId id = m_NextAnchor++;
    m_Anchors[id] = pose;
    return id;
}

std::optional<ArPose> CameraArSession::AnchorPose(ArAnchorId id) const {
    auto found = m_Anchors.find(id);
    if (found == m_Anchors.end())
        return std::nullopt;
    return found->second;
}

float CameraArSession::CameraFieldOfView() const {
    return static_cast<float>(m_Intrinsics.VerticalFieldOfView());
}

float CameraArSession::CameraAspect() const {
    // Avoids dividing by zero; 4:3 is also the base class's answer.
    if (m_Intrinsics.size.height < 1)
        return 4.0f / 3.0f;
    return static_cast<float>(m_Intrinsics.size.width) / m_Intrinsics.size.height;
}

std::vector<ArHit> CameraArSession::HitTest(glm::vec2 viewportPoint, const Engine::Camera& camera) {
    // Counts as a use even if nothing is hit; calling HitImages directly does not.
    Use();
    const Engine::Ray ray = camera.ViewportPointToRay(viewportPoint);
    return HitImages(ray.origin, ray.direction);
}

// Meets the ray with the plane of each tracked picture and keeps the point if it lies within half
// the extents along the picture's own axes. Paused pictures are left out although their last pose
// is kept.
std::vector<ArHit> CameraArSession::HitImages(glm::vec3 origin, glm::vec3 direction) const {
    std::vector<std::pair<float, ArHit>> hits;
    for (int index = 0; index < m_Images.Count(); ++index) {
        const ArAugmentedImage& image = m_Images.Image(index);
        if (image.trackingState != ArTrackingState::Tracking)
            continue;
        const glm::mat3 axes = glm::mat3_cast(image.centerPose.rotation);
        const glm::vec3 normal = axes[1];
        const float facing = glm::dot(direction, normal);
        // A ray nearly parallel to the plane would divide by almost zero. The sign is not tested,
        // so a picture can be hit from behind too.
        if (std::abs(facing) < 1e-6f)
            continue;
        // Measured in lengths of the direction vector. From the origin along +z to a picture at z
        // = 2 with normal -z, this is -2 / -1 = 2; a negative value lies behind the origin.
        const float distance = glm::dot(image.centerPose.position - origin, normal) / facing;
        if (distance < 0.0f)
            continue;
        const glm::vec3 point = origin + direction * distance;
        const glm::vec3 local = point - image.centerPose.position;
        // A picture 0.2 m wide takes points up to 0.1 m either side of its centre, edges included.
        if (std::abs(glm::dot(local, axes[0])) > image.extentX / 2.0f ||
            std::abs(glm::dot(local, axes[2])) > image.extentZ / 2.0f)
            continue;
        ArHit hit;
        hit.position = point;
        hit.rotation = image.centerPose.rotation;
        hit.onPlane = true;
        hits.emplace_back(distance, hit);
    }
    // Only the distances are compared, since ArHit has no ordering of its own.
    std::sort(hits.begin(), hits.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ArHit> out;
    out.reserve(hits.size());
    for (const auto& [distance, hit] : hits)
        out.push_back(hit);
    return out;
}

} // namespace Platform
