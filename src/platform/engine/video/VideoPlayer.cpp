/*
 * Plays a video file into a render texture by moving a decoder along the engine's clock. Play
 * opens the file or resumes a paused one, Update adds the frame's delta time, and Advance takes
 * the frames that are due and has Show convert the newest. Once the last frame has run its time,
 * Finish starts another lap or ends playback. An open decoder marks a video that can be shown or
 * resumed.
 */
#include "platform/engine/video/VideoPlayer.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/media/VideoDecoder.h"

namespace Engine {

namespace {

// Frame times are sums of float deltas: a frame due at exactly the playback
// time is taken despite rounding.
constexpr double kTimeSlack = 1e-6;

} // namespace

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::VisitFields(FieldVisitor& v) {
    Field(v, "url", url);
    Field(v, "source", source);
    Field(v, "playOnAwake", playOnAwake);
    Field(v, "isLooping", isLooping);
    Field(v, "renderMode", renderMode);
}

void VideoPlayer::Awake() {
    // An empty url is skipped quietly here, whereas Play would log it as an error.
    if (playOnAwake && !url.empty())
        Play();
}

void VideoPlayer::Update() {
    if (!m_Playing || !m_Decoder)
        return;
    const Engine::Time& time = GetRuntime().GetTime();
    // The frame in which Play ran adds nothing, because its delta covers time before playback
    // began.
    if (time.FrameCount() == m_PlayFrame)
        return;
    m_Time += time.DeltaTime();
    if (Advance(m_Time))
        Finish();
}

void VideoPlayer::SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
    m_Target = std::move(texture);
    // A new target gets the current frame at once, even while paused.
    Show();
}

bool VideoPlayer::Play() {
    if (m_Playing)
        return true;
    // Only a paused player with its decoder still open resumes in place; after Stop or a finished
    // run, playback starts from the beginning.
    if (!m_Paused || !m_Decoder) {
        Stop();
        if (!Open())
            return false;
    }
    m_Paused = false;
    m_Playing = true;
    m_PlayFrame = GetRuntime().GetTime().FrameCount();
    return true;
}

void VideoPlayer::Pause() {
    if (!m_Playing)
        return;
    m_Playing = false;
    m_Paused = true;
}

void VideoPlayer::Stop() {
    m_Decoder.reset();
    m_Playing = false;
    m_Paused = false;
    m_Time = 0.0;
    m_Length = 0.0;
    m_Frame = -1;
}

// Both callers drop the old decoder first, so a failure leaves none behind. The playback time is
// left for the caller to set.
bool VideoPlayer::Open() {
    Log& log = GetRuntime().GetLog();
    if (source != VideoSource::Url) {
        log.Error(Describe() + ": only a video file (source Url) is played");
        return false;
    }
    if (url.empty()) {
        log.Error(Describe() + ": no video file is named");
        return false;
    }
    auto opened = Platform::VideoDecoder::Open(url);
    if (!opened) {
        log.Error(Describe() + ": " + opened.ErrorText());
        return false;
    }
    m_Decoder = opened.ReleaseValue();
    m_Width = m_Decoder->Width();
    m_Height = m_Decoder->Height();
    m_FrameRate = m_Decoder->FramesPerSecond();
    m_FrameCount = m_Decoder->FrameCount();
    // The decoder holds its first frame from the open on.
    m_Decoder->TakeNext();
    m_Frame = m_Decoder->CurrentIndex();
    Show();
    return true;
}

// Takes every due frame but converts only the last. At 25 frames a second and time 0.1, the frames
// at 0.04 and 0.08 are taken and 0.12 waits. Returns true when the video's full length has passed;
// a decoding error counts as the end of the frames.
bool VideoPlayer::Advance(double time) {
    bool moved = false;
    bool atEnd = false;
    for (;;) {
        auto next = m_Decoder->NextFrameTime();
        if (!next) {
            GetRuntime().GetLog().Warning(Describe() + ": " + next.ErrorText());
            atEnd = true;
            break;
        }
        if (!next.Value()) {
            atEnd = true;
            break;
        }
        if (*next.Value() > time + kTimeSlack)
            break;
        m_Decoder->TakeNext();
        moved = true;
    }
    if (moved) {
        m_Frame = m_Decoder->CurrentIndex();
        Show();
    }
    // The length is worked out only once the frames run out: a last frame at 3.96 s and 25 frames
    // a second give 4.0 s.
    if (!atEnd)
        return false;
    // The last frame lasts as long as the others.
    m_Length = m_Decoder->CurrentTime() + 1.0 / m_FrameRate;
    return time + kTimeSlack >= m_Length;
}

void VideoPlayer::Finish() {
    if (isLooping) {
        // The overshoot carries into the next lap so that loops do not drift: time 4.05 with
        // length 4.0 restarts at 0.05.
        const double over = m_Time - m_Length;
        m_Decoder.reset();
        if (!Open()) {
            m_Playing = false;
            return;
        }
        // A lap that ends within this frame again finishes in the next one.
        m_Time = over;
        Advance(m_Time);
        return;
    }
    // With the decoder gone, the next Play reopens the file, while the time rests at the length
    // until then.
    m_Decoder.reset();
    m_Playing = false;
    m_Time = m_Length;
}

void VideoPlayer::Show() {
    if (!m_Target || !m_Decoder || m_Decoder->CurrentIndex() < 0)
        return;
    // BeginWrite moves the texture's revision even when the conversion then fails.
    if (!m_Decoder->ConvertCurrent(m_Target->BeginWrite(), m_Target->Width(), m_Target->Height()))
        GetRuntime().GetLog().Warning(Describe() + ": frame " + std::to_string(m_Frame) + " of " +
                                      url + " does not convert");
}

std::string VideoPlayer::Describe() const {
    return "VideoPlayer on '" + Name() + "'";
}

} // namespace Engine
