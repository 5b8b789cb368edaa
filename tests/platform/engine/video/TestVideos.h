#pragma once

// Videos made at test time with the ffmpeg program. Frame n of a pattern video
// is four flat quarters: red is 10 * n everywhere, green is low in the top
// half and high in the bottom half, blue low on the left and high on the
// right, so a picture tells which frame it is and which way up and round it
// was written.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/render/RgbaImage.h"
#include "support/ScratchFolder.h"

namespace VideoTests {

constexpr int kLow = 40;
constexpr int kHigh = 200;
constexpr int kRedStep = 10;

inline bool HaveFfmpeg() {
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// The colour of frame n at a point in its top (or bottom) half and left (or
// right) half.
inline glm::ivec3 PatternColour(int frame, bool bottom, bool right) {
    return {frame * kRedStep, bottom ? kHigh : kLow, right ? kHigh : kLow};
}

// An H.264 MP4 of the pattern, `seconds` long at `fps`; false when ffmpeg
// fails. The index goes at the end of the file (no fast start), as most
// recorders write it. Paths are the tests' own scratch paths, without spaces.
inline bool MakePatternVideo(const std::filesystem::path& file, int width, int height, int fps,
                             double seconds, bool fastStart = false) {
    const std::string filter =
        "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) +
        ":r=" + std::to_string(fps) + ":d=" + std::to_string(seconds) + ",format=rgb24,geq=r='N*" +
        std::to_string(kRedStep) + "':g='if(lt(Y,H/2)," + std::to_string(kLow) + "," +
        std::to_string(kHigh) + ")':b='if(lt(X,W/2)," + std::to_string(kLow) + "," +
        std::to_string(kHigh) + ")'";
    const std::string command = "ffmpeg -v error -y -f lavfi -i \"" + filter +
                                "\" -c:v libx264 -qp 0 -pix_fmt yuv420p -g 25 " +
                                (fastStart ? "-movflags +faststart " : "") + file.string() +
                                " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::file_size(file) > 0;
}

inline std::vector<char> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy of the first `fraction` of a file.
inline std::filesystem::path CutShort(const std::filesystem::path& from,
                                      const std::filesystem::path& to, double fraction) {
    const std::vector<char> bytes = ReadBytes(from);
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(),
              static_cast<std::streamsize>(static_cast<double>(bytes.size()) * fraction));
    return to;
}

// The pattern videos every case of a test binary shares, made on first use:
// 96 x 64 at 25 frames a second for one second, with the index at the end
// and with it at the start (fast start).
struct SharedVideos {
    TestSupport::ScratchFolder folder{"brindle-video"};
    std::filesystem::path pattern{folder.Path() / "pattern.mp4"};
    std::filesystem::path fastStart{folder.Path() / "faststart.mp4"};
    bool made{false};

    static const SharedVideos& Get() {
        static const SharedVideos videos;
        return videos;
    }

private:
    SharedVideos() {
        made = HaveFfmpeg() && MakePatternVideo(pattern, 96, 64, 25, 1.0) &&
               MakePatternVideo(fastStart, 96, 64, 25, 1.0, true);
    }
};

// Empty when the picture is pattern frame `frame` (colours within
// `tolerance`) with its quarters in place; otherwise what differs.
inline std::string PatternMismatch(const Engine::RgbaImage& image, int frame, int tolerance = 6) {
    std::string faults;
    for (const bool bottom : {false, true})
        for (const bool right : {false, true}) {
            const int x = right ? image.width * 3 / 4 : image.width / 4;
            const int y = bottom ? image.height * 3 / 4 : image.height / 4;
            const glm::u8vec4 got = image.At(x, y);
            const glm::ivec3 want = PatternColour(frame, bottom, right);
            bool near = got.a == 255;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(int(got[c]) - want[c]) <= tolerance;
            if (!near)
                faults += "at (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                          std::to_string(got.r) + "," + std::to_string(got.g) + "," +
                          std::to_string(got.b) + "," + std::to_string(got.a) + " for " +
                          std::to_string(want.r) + "," + std::to_string(want.g) + "," +
                          std::to_string(want.b) + "; ";
        }
    return faults;
}

} // namespace VideoTests
