#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ViewPose.h"

namespace BenchAr {

// What the camera and the light do to a frame beside the marker's pose.
struct FrameEffects {
    double gain{1.0}; // light on the marker: 255 * gain * (v / 255)^gamma
    double gamma{1.0};
    double blur{0.0};  // sigma of a gaussian blur over the frame, pixels
    double noise{0.0}; // sigma of the sensor noise, grey levels
    bool glare{false}; // a bright elliptical highlight, as from a shiny wrap
    cv::Point2f glareCentre{};
    cv::Size2f glareAxes{};
    double glareAngle{0};    // degrees
    double glareStrength{0}; // added brightness at its centre, 0 to 1 of white
};

// Makes camera-like frames: a crop of a background photograph, a marker
// picture warped onto it, then light, glare, blur and sensor noise. All random
// choices come from the caller's generator, so a seed gives the same frames.
class FrameMaker {
public:
    // Photographs larger than `kPhotoSide` a side are kept scaled down to it.
    explicit FrameMaker(std::vector<cv::Mat> photos, cv::Size frame = cv::Size(640, 480));
    // Reads the listed photographs; those that cannot be read are named in
    // `problems` and left out.
    static std::vector<cv::Mat> LoadPhotos(const std::vector<std::string>& paths,
                                           std::vector<std::string>& problems);

    cv::Size FrameSize() const { return m_Frame; }
    int Photos() const { return static_cast<int>(m_Photos.size()); }

    // A random crop (of the frame's proportions, a third to all of the
    // photograph's height) of a random photograph, scaled to the frame.
    cv::Mat Background(cv::RNG& rng) const;
    // The crop of photograph `photo` whose top-left is at (x, y) in 0..1 of
    // the room left and whose height is `share` of the photograph's.
    cv::Mat Background(int photo, double x, double y, double share) const;

    // A pose with the tilt, in-plane turn, frame share (log-uniform in
    // [minArea, maxArea]) and place drawn at random, shrunk until it fits.
    std::optional<std::array<cv::Point2f, 4>> RandomCorners(cv::RNG& rng, cv::Size picture,
                                                            double maxTilt, double minArea,
                                                            double maxArea,
                                                            ViewPose* chosen = nullptr) const;
    static FrameEffects RandomEffects(cv::RNG& rng, const std::array<cv::Point2f, 4>& corners);

    // Draws `marker` (BGR) lit by the effects' gain and gamma onto `frame` at `corners`.
    static void Place(cv::Mat& frame, const cv::Mat& marker,
                      const std::array<cv::Point2f, 4>& corners, const FrameEffects& effects);
    // Glare, blur and noise over the whole frame; `rng` draws the noise.
    static void Finish(cv::Mat& frame, const FrameEffects& effects, cv::RNG& rng);

    static constexpr int kPhotoSide = 1600;

private:
    std::vector<cv::Mat> m_Photos;
    cv::Size m_Frame;
};

} // namespace BenchAr
