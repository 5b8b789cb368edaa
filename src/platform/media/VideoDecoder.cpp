/*
 * Turns a movie file into timed frames: libavformat splits the file into packets, libavcodec turns
 * packets into frames, and libswscale converts one frame to RGBA. Open fills a State in two steps,
 * container then stream, and decodes one frame ahead. From there the caller alternates
 * NextFrameTime, which fills the `next` slot when it is empty, with TakeNext, which moves that
 * slot to `current`. ConvertCurrent reads `current` alone, so the time of the coming frame can be
 * looked up while the present one can still be converted.
 */
#include "platform/media/VideoDecoder.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace Platform {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Demuxer names; a file whose probed format is none of these is refused.
constexpr const char* kContainers = "mov,matroska,avi";
// Corrupt packets in a row tolerated before the stream counts as damaged.
constexpr int kMaxBadPackets = 32;
// Used when the guessed rate lies outside 1 to 240. The rate spaces frames that carry no time
// stamp and helps to estimate the frame count.
constexpr double kFallbackFps = 25.0;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A short read is passed on as it is. Only a read of nothing needs a code: libavformat expects
// AVERROR_EOF rather than 0 at the end, and ferror tells a real fault from the end.
int ReadFile(void* opaque, std::uint8_t* buffer, int size) {
    auto* file = static_cast<std::FILE*>(opaque);
    const std::size_t read = std::fread(buffer, 1, static_cast<std::size_t>(size), file);
    if (read == 0)
        return std::ferror(file) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(read);
}

std::int64_t SeekFile(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<std::FILE*>(opaque);
    // Here the demuxer asks for the file's size, not for a move: the end is measured and the old
    // position put back, so its next read goes on where it was.
    if (whence & AVSEEK_SIZE) {
        const off_t here = ftello(file);
        if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
            return -1;
        const off_t size = ftello(file);
        return fseeko(file, here, SEEK_SET) == 0 ? size : -1;
    }
    // The force bit is FFmpeg's own; fseeko knows only the plain whence values.
    whence &= ~AVSEEK_FORCE;
    if (fseeko(file, static_cast<off_t>(offset), whence) != 0)
        return AVERROR(errno);
    return ftello(file);
}

// Playlists and reference movies name further files or URLs: none is opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

} // namespace

// Owns the FFmpeg objects and the file handle of one decoder. Pointers start null and are filled
// step by step, so a State dropped in the middle of a failed open frees just what it had got.
struct VideoDecoder::State {
    std::FILE* file{nullptr};
    AVIOContext* io{nullptr};
    AVFormatContext* format{nullptr};
    AVCodecContext* codec{nullptr};
    AVPacket* packet{nullptr};
    AVFrame* current{nullptr};
    AVFrame* next{nullptr};
    SwsContext* scaler{nullptr};

    int stream{-1};
    AVRational timeBase{1, 1};
    double fps{kFallbackFps};
    std::int64_t announcedFrames{0}; // from the container's own count, 0 if none
    std::int64_t frameCount{0};

    // The first time stamp met, in timeBase units; frame times count from it.
    std::int64_t firstPts{AV_NOPTS_VALUE};
    // Frames decoded so far, one more than the frames taken while `hasNext` is set.
    std::int64_t decoded{0};
    std::int64_t currentIndex{-1};
    double currentTime{0.0};
    double nextTime{0.0};
    bool hasNext{false};
    // Set by EndOfStream; from then on NextFrameTime no longer calls DecodeNext.
    bool ended{false};
    int badPackets{0};
    std::string fault{}; // a read fault met before draining, reported at the end
    std::string name{};  // "the video PATH", for the errors

    // The order matters: the format context goes before the I/O context it reads through, and the
    // file goes last because the I/O context holds it as its opaque pointer.
    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&next);
        av_frame_free(&current);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format); // leaves our own I/O context alone
        if (io) {
            // Freed through the context, since libavformat may have replaced the buffer that
            // OpenContainer allocated.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (file)
            std::fclose(file);
    }

    Engine::ErrorOr<void> OpenContainer(const std::filesystem::path& path);
    Engine::ErrorOr<void> OpenStream();
    double TimeOf(const AVFrame& frame);
    // Decodes into `next`: true with a frame, false at the end, or the fault.
    Engine::ErrorOr<bool> DecodeNext();
    Engine::ErrorOr<bool> EndOfStream();
};

Engine::ErrorOr<void> VideoDecoder::State::OpenContainer(const std::filesystem::path& path) {
    file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Engine::Error(std::error_code(errno, std::generic_category()).message());
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return Engine::Error("out of memory");
    io = avio_alloc_context(buffer, kIoBufferSize, 0, file, ReadFile, nullptr, SeekFile);
    if (!io) {
        // No context took the buffer over, so it is still ours to free.
        av_free(buffer);
        return Engine::Error("out of memory");
    }
    format = avformat_alloc_context();
    if (!format)
        return Engine::Error("out of memory");
    // Set before the open, so that the demuxer reads through ReadFile and SeekFile; the path given
    // to avformat_open_input then serves as a name.
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = RefuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) // the context is freed on failure
        return Engine::Error("not a video (" + AvError(opened) + ")");
    // Reads ahead in the file to fill in what the headers leave out, which OpenStream relies on
    // for the picture size and rate.
    if (const int found = avformat_find_stream_info(format, nullptr); found < 0)
        return Engine::Error("no stream information (" + AvError(found) + ")");
    return {};
}

Engine::ErrorOr<void> VideoDecoder::State::OpenStream() {
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return Engine::Error("no video stream that decodes");
    AVStream* video = format->streams[stream];
    // Packets of the other streams, such as sound, are dropped by the demuxer instead of being
    // handed to DecodeNext.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* parameters = video->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
        parameters->height > kMaxSide)
        return Engine::Error("a picture size of " + std::to_string(parameters->width) + " x " +
                             std::to_string(parameters->height) + " is not played");
    codec = avcodec_alloc_context3(decoder);
    packet = av_packet_alloc();
    current = av_frame_alloc();
    next = av_frame_alloc();
    if (!codec || !packet || !current || !next)
        return Engine::Error("out of memory");
    if (avcodec_parameters_to_context(codec, parameters) < 0)
        return Engine::Error("unusable codec parameters");
    if (const int opened = avcodec_open2(codec, decoder, nullptr); opened < 0)
        return Engine::Error("the decoder does not open (" + AvError(opened) + ")");
    timeBase = video->time_base;
    const AVRational rate = av_guess_frame_rate(format, video, nullptr);
    const double guessed = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    // A rate of 30000/1001 gives about 29.97 and is kept; an unknown rate counts as 0 and becomes
    // 25.
    fps = guessed >= 1.0 && guessed <= 240.0 ? guessed : kFallbackFps;
    // Kept apart from frameCount because EndOfStream calls a file short only against a count the
    // container gave, never against the estimate below.
    announcedFrames = video->nb_frames > 0 ? video->nb_frames : 0;
    frameCount = announcedFrames;
    // Estimates the count from the stream's duration, or else the container's, rounded to nearest.
    // A duration of 128000 in units of 1/12800 s is 10 s, so 250 frames at 25 fps.
    if (frameCount == 0 && video->duration > 0)
        frameCount = static_cast<std::int64_t>(av_q2d(timeBase) * video->duration * fps + 0.5);
    else if (frameCount == 0 && format->duration > 0)
        frameCount = static_cast<std::int64_t>(
            static_cast<double>(format->duration) / AV_TIME_BASE * fps + 0.5);
    return {};
}

// Gives the frame's time in seconds after the first one. It must run before `decoded` and
// `nextTime` are updated, as it reads them as the state left by the previous frame. A frame
// without a stamp is put one frame length after that one.
double VideoDecoder::State::TimeOf(const AVFrame& frame) {
    const std::int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return decoded == 0 ? 0.0 : nextTime + 1.0 / fps;
    if (firstPts == AV_NOPTS_VALUE)
        firstPts = pts;
    // With a time base of 1/12800 and a first stamp of 1024, a stamp of 1536 gives 512 / 12800 =
    // 0.04 s.
    const double time = av_q2d(timeBase) * static_cast<double>(pts - firstPts);
    // Times never run backwards, whatever the stamps say.
    return decoded == 0 ? 0.0 : std::max(time, nextTime);
}

// Decides how the stream ended: a recorded fault comes first, then a count below the announced
// one, and otherwise a plain end, given as false. With 250 frames announced and 240 decoded, the
// result is an error.
Engine::ErrorOr<bool> VideoDecoder::State::EndOfStream() {
    ended = true;
    if (!fault.empty())
        return Engine::Error(name + " is damaged after " + std::to_string(decoded) + " frames (" +
                             fault + ")");
    if (announcedFrames > 0 && decoded < announcedFrames)
        return Engine::Error(name + " ends after " + std::to_string(decoded) + " of its " +
                             std::to_string(announcedFrames) + " frames");
    return false;
}

// Asks the decoder for a frame first and feeds it one more packet only when it answers EAGAIN,
// since one packet need not yield one frame. The loop leaves with a frame or through EndOfStream.
Engine::ErrorOr<bool> VideoDecoder::State::DecodeNext() {
    for (;;) {
        const int received = avcodec_receive_frame(codec, next);
        if (received == 0) {
            nextTime = TimeOf(*next);
            ++decoded;
            return true;
        }
        if (received == AVERROR_EOF)
            return EndOfStream();
        if (received != AVERROR(EAGAIN)) {
            fault = AvError(received);
            return EndOfStream();
        }
        const int read = av_read_frame(format, packet);
        if (read < 0) {
            // A file cut short reads as an early end: the frames held by the
            // decoder still come out before the stream ends.
            if (read != AVERROR_EOF)
                fault = AvError(read);
            // A null packet starts draining: the next receives return the frames still held and
            // then AVERROR_EOF, which leads to EndOfStream.
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index != stream) {
            av_packet_unref(packet);
            continue;
        }
        const int sent = avcodec_send_packet(codec, packet);
        // The decoder keeps its own reference to what it needs, and the packet must be blank
        // before av_read_frame fills it again.
        av_packet_unref(packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            // A damaged packet is skipped. The count starts again at each packet accepted, so only
            // the 33rd failure in a row ends the stream.
            if (++badPackets > kMaxBadPackets) {
                fault = AvError(sent);
                return EndOfStream();
            }
        } else {
            badPackets = 0;
        }
    }
}

Engine::ErrorOr<std::unique_ptr<VideoDecoder>>
VideoDecoder::Open(const std::filesystem::path& path) {
    const std::string name = "the video " + path.string() + ": ";
    std::error_code error;
    // Directories and devices are refused too; passing `error` keeps the check from throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return Engine::Error("cannot open " + name + "no such file");
    auto state = std::make_unique<State>();
    state->name = "the video " + path.string();
    if (auto opened = state->OpenContainer(path); !opened)
        return Engine::Error("cannot open " + name + opened.ErrorText());
    if (auto opened = state->OpenStream(); !opened)
        return Engine::Error("cannot open " + name + opened.ErrorText());
    // The first frame is decoded now, so a file that opens also plays.
    if (auto first = state->DecodeNext(); !first || !first.Value())
        return Engine::Error("cannot open " + name + "no frame decodes");
    // The first NextFrameTime thus returns the time of the frame decoded here, 0.0, without
    // decoding another.
    state->hasNext = true;
    return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : m_State(std::move(state)) {}

VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::Width() const {
    return m_State->codec->width;
}

int VideoDecoder::Height() const {
    return m_State->codec->height;
}

double VideoDecoder::FramesPerSecond() const {
    return m_State->fps;
}

std::int64_t VideoDecoder::FrameCount() const {
    return m_State->frameCount;
}

// Repeated calls give the same time until TakeNext empties the slot, so no frame is skipped. After
// a fault `ended` is set, and later calls return no value instead of the error again.
Engine::ErrorOr<std::optional<double>> VideoDecoder::NextFrameTime() {
    State& s = *m_State;
    if (s.hasNext)
        return std::optional<double>(s.nextTime);
    if (s.ended)
        return std::optional<double>();
    auto decoded = s.DecodeNext();
    if (!decoded)
        return Engine::Error(decoded.ErrorText());
    s.hasNext = decoded.Value();
    return s.hasNext ? std::optional<double>(s.nextTime) : std::optional<double>();
}

bool VideoDecoder::TakeNext() {
    State& s = *m_State;
    if (!s.hasNext)
        return false;
    // av_frame_move_ref overwrites its target without releasing it, so the old picture must be let
    // go first; the move leaves `next` blank for the decoder.
    av_frame_unref(s.current);
    av_frame_move_ref(s.current, s.next);
    s.hasNext = false;
    ++s.currentIndex;
    s.currentTime = s.nextTime;
    return true;
}

std::int64_t VideoDecoder::CurrentIndex() const {
    return m_State->currentIndex;
}

double VideoDecoder::CurrentTime() const {
    return m_State->currentTime;
}

bool VideoDecoder::ConvertCurrent(std::span<std::uint8_t> rgba, int width, int height) {
    State& s = *m_State;
    const AVFrame& frame = *s.current;
    // Before the first TakeNext `current` holds no picture, which the index of -1 tells. The
    // product is taken in size_t, so large sides do not overflow int.
    if (s.currentIndex < 0 || width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * height * 4 || frame.width <= 0 ||
        frame.height <= 0)
        return false;
    const auto source = static_cast<AVPixelFormat>(frame.format);
    // Reuses the scaler while sizes and pixel format stay the same and replaces it otherwise, so a
    // stream that changes its picture size midway still converts.
    s.scaler = sws_getCachedContext(s.scaler, frame.width, frame.height, source, width, height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler)
        return false;
    const int* matrix =
        sws_getCoefficients(frame.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    const int fullRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // Set for each frame, because frames may differ in colour space or range while the scaler is
    // reused. The output is full range; 0, 1 << 16 and 1 << 16 leave brightness, contrast and
    // saturation unchanged, the last two being 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(s.scaler, matrix, fullRange, matrix, 1, 0, 1 << 16, 1 << 16);
    std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width * 4, 0, 0, 0};
    // sws_scale returns the number of rows written, so anything but the full height is a failure.
    return sws_scale(s.scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) ==
           height;
}

} // namespace Platform
