/*
 * Builds synthetic camera frames from photographs and flat marker pictures. A maker keeps the
 * scaled photographs and the frame size; it cuts a background from a photograph and finds corners
 * at which a marker fits the frame. A frame goes through Background, then Place if it shows a
 * marker, then Finish, and the last two change it in place. Lighting affects only the marker,
 * while glare, blur and noise cover the whole frame. Randomness comes from the caller's generator,
 * so the order of draws decides the picture.
 */
#include "FrameMaker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace BenchAr {

namespace {

// Limits the longer side to side and never enlarges. Photographs from LoadPhotos pass through here
// again in the constructor, where they already fit and come back as they are.
cv::Mat Scaled(cv::Mat photo, int side) {
    const int longer = std::max(photo.cols, photo.rows);
    if (longer <= side) {
        return photo;
    }
    const double k = static_cast<double>(side) / longer;
    cv::Mat out;
    cv::resize(photo, out, cv::Size(), k, k, cv::INTER_AREA);
    return out;
}

// A point inside the quadrilateral, (u, v) in 0..1 across it.
cv::Point2f Inside(const std::array<cv::Point2f, 4>& q, float u, float v) {
    // The corners run around the shape: q[0] to q[1] is the top edge and q[3] to q[2] the bottom.
    // u = v = 0.5 gives the mean of the four corners.
    const cv::Point2f top = q[0] + (q[1] - q[0]) * u;
    const cv::Point2f bottom = q[3] + (q[2] - q[3]) * u;
    return top + (bottom - top) * v;
}

// Applies gamma, then gain, through a 256-entry table, so the marker must have 8-bit channels.
// With gamma 1, gain 0.55 turns 200 into 110, while gain 1.35 would turn 255 into 344 and is
// clamped to 255.
cv::Mat Lit(const cv::Mat& marker, double gain, double gamma) {
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) {
        const double out = 255.0 * gain * std::pow(v / 255.0, gamma);
        lut.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(out);
    }
    cv::Mat out;
    cv::LUT(marker, lut, out);
    return out;
}

} // namespace

FrameMaker::FrameMaker(std::vector<cv::Mat> photos, cv::Size frame) : m_Frame(frame) {
    for (cv::Mat& photo : photos) {
        if (!photo.empty()) {
            m_Photos.push_back(Scaled(std::move(photo), kPhotoSide));
        }
    }
}

std::vector<cv::Mat> FrameMaker::LoadPhotos(const std::vector<std::string>& paths,
                                            std::vector<std::string>& problems) {
    std::vector<cv::Mat> photos;
    for (const std::string& path : paths) {
        cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
        // An unreadable or too small file is reported in problems and skipped. Photograph indices
        // therefore count only the loaded ones and need not match positions in paths.
        if (photo.empty() || photo.cols < 320 || photo.rows < 240) {
            problems.push_back(path + ": not a readable photograph of at least 320 x 240");
            continue;
        }
        photos.push_back(Scaled(std::move(photo), kPhotoSide));
    }
    return photos;
}

cv::Mat FrameMaker::Background(cv::RNG& rng) const {
    const int photo = rng.uniform(0, Photos());
    const double x = rng.uniform(0.0, 1.0);
    const double y = rng.uniform(0.0, 1.0);
    const double share = rng.uniform(1.0 / 3.0, 1.0);
    return Background(photo, x, y, share);
}

cv::Mat FrameMaker::Background(int photo, double x, double y, double share) const {
    // at() throws if the index is out of range, which includes a maker without photographs.
    const cv::Mat& source = m_Photos.at(static_cast<std::size_t>(photo));
    const double aspect = static_cast<double>(m_Frame.width) / m_Frame.height;
    // share is the part of the photograph's height to take, and the width follows from the frame's
    // shape so that nothing is stretched. For a 640 x 480 frame, a 1200 x 900 photograph at share
    // 0.5 gives a 600 x 450 crop. A 600 x 900 one at share 1 would need a width of 1200, so it is
    // cut to 600 x 450.
    double height = std::clamp(share, 0.05, 1.0) * source.rows;
    double width = height * aspect;
    if (width > source.cols) {
        width = source.cols;
        height = width / aspect;
    }
    // x and y place the crop within the room left over: 0 is the left or top end, 1 the right or
    // bottom. Casting rounds down, which keeps the crop inside the photograph.
    const cv::Rect crop(static_cast<int>(std::clamp(x, 0.0, 1.0) * (source.cols - width)),
                        static_cast<int>(std::clamp(y, 0.0, 1.0) * (source.rows - height)),
                        static_cast<int>(width), static_cast<int>(height));
    cv::Mat out;
    cv::resize(source(crop), out, m_Frame, 0, 0,
               crop.width > m_Frame.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

std::optional<std::array<cv::Point2f, 4>> FrameMaker::RandomCorners(cv::RNG& rng, cv::Size picture,
                                                                    double maxTilt, double minArea,
                                                                    double maxArea,
                                                                    ViewPose* chosen) const {
    ViewPose pose;
    pose.tilt = rng.uniform(0.0, maxTilt);
    pose.tiltAxis = rng.uniform(0.0, 360.0);
    pose.roll = rng.uniform(-180.0, 180.0);
    // Uniform in the logarithm, so equal ratios are equally likely: between 1/8 and 1/2, half the
    // draws fall below 1/4.
    pose.area = std::exp(rng.uniform(std::log(minArea), std::log(maxArea)));
    pose.x = rng.uniform(0.0, 1.0);
    pose.y = rng.uniform(0.0, 1.0);
    // A large marker tilted far may not fit the frame: it is moved back.
    for (int attempt = 0; attempt < 12; ++attempt) {
        // chosen receives the pose that fitted, with its reduced area. After twelve failures the
        // area tried last was about 0.17 of the first, and the caller gets nullopt with chosen
        // untouched.
        if (auto corners = pose.Corners(picture, m_Frame)) {
            if (chosen != nullptr) {
                *chosen = pose;
            }
            return corners;
        }
        pose.area *= 0.85;
    }
    return std::nullopt;
}

FrameEffects FrameMaker::RandomEffects(cv::RNG& rng, const std::array<cv::Point2f, 4>& corners) {
    FrameEffects effects;
    effects.gain = rng.uniform(0.55, 1.35);
    effects.gamma = rng.uniform(0.7, 1.5);
    // Three markers in ten stay sharp; the others get a blur sigma of 0.5 to 2 pixels.
    effects.blur = rng.uniform(0.0, 1.0) < 0.3 ? 0.0 : rng.uniform(0.5, 2.0);
    effects.noise = rng.uniform(1.0, 6.0);
    effects.glare = rng.uniform(0.0, 1.0) < 0.4;
    if (effects.glare) {
        // One draw per statement: the order of a call's arguments is unspecified.
        const float side = static_cast<float>(std::sqrt(ViewPose::Area(corners)));
        const auto u = static_cast<float>(rng.uniform(0.2, 0.8));
        const auto v = static_cast<float>(rng.uniform(0.2, 0.8));
        effects.glareCentre = Inside(corners, u, v);
        const auto major = static_cast<float>(rng.uniform(0.08, 0.3));
        const auto minor = static_cast<float>(rng.uniform(0.05, 0.2));
        effects.glareAxes = cv::Size2f(side * major, side * minor);
        effects.glareAngle = rng.uniform(0.0, 180.0);
        effects.glareStrength = rng.uniform(0.4, 0.9);
    }
    return effects;
}

void FrameMaker::Place(cv::Mat& frame, const cv::Mat& marker,
                       const std::array<cv::Point2f, 4>& corners, const FrameEffects& effects) {
    // Bring the picture near its size in the frame first, as a lens averages
    // what falls in a pixel; warping a far larger picture would alias it.
    double longest = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2f d = corners[(i + 1) % 4] - corners[i];
        longest = std::max(longest, std::hypot(static_cast<double>(d.x), static_cast<double>(d.y)));
    }
    cv::Mat picture = marker;
    // Keeps a quarter more pixels than the longest edge needs and never enlarges. A marker 1000
    // pixels wide with a longest edge of 240 gives k = 0.3, a picture 300 wide.
    const double k = std::min(1.0, 1.25 * longest / std::max(marker.cols, marker.rows));
    if (k < 1.0) {
        cv::resize(marker, picture, cv::Size(), k, k, cv::INTER_AREA);
    }
    picture = Lit(picture, effects.gain, effects.gamma);
    // Picture pixels (original) to frame, then taken from the scaled picture.
    const double sx = static_cast<double>(picture.cols) / marker.cols;
    // Taken from the real sizes rather than k, because resize rounds to whole pixels and the two
    // directions can differ slightly.
    const double sy = static_cast<double>(picture.rows) / marker.rows;
    // Pixel centres lie at half steps, hence the offsets: x goes to (x + 0.5) * sx - 0.5. Without
    // them the marker would sit slightly off the corners recorded as truth. The inverse leads from
    // the scaled picture back to the original, and the homography from there to the frame.
    const cv::Matx33d toScaled(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1);
    const cv::Matx33d h = ViewPose::Homography(marker.size(), corners) * toScaled.inv();

    cv::Mat warped;
    cv::Mat mask;
    cv::warpPerspective(picture, warped, h, frame.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    // A picture of ones warped the same way tells how far each frame pixel is covered: 1 inside
    // the marker, 0 outside, in between along its edges.
    cv::warpPerspective(cv::Mat(picture.size(), CV_32F, cv::Scalar(1.0f)), mask, h, frame.size(),
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat front;
    cv::Mat back;
    warped.convertTo(front, CV_32FC3);
    frame.convertTo(back, CV_32FC3);
    cv::Mat mask3;
    cv::merge(std::vector<cv::Mat>{mask, mask, mask}, mask3);
    cv::Mat blended = back + (front - back).mul(mask3);
    blended.convertTo(frame, CV_8UC3);
}

void FrameMaker::Finish(cv::Mat& frame, const FrameEffects& effects, cv::RNG& rng) {
    cv::Mat work;
    // Works in floats so that sums above 255 survive until the final conversion clamps them. The
    // order matters: glare is blurred with the scene, while noise comes last and stays sharp.
    frame.convertTo(work, CV_32FC3);
    if (effects.glare && effects.glareAxes.width > 0 && effects.glareAxes.height > 0) {
        cv::Mat glare(frame.size(), CV_32F);
        const double a = effects.glareAngle * CV_PI / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        for (int y = 0; y < glare.rows; ++y) {
            auto* row = glare.ptr<float>(y);
            for (int x = 0; x < glare.cols; ++x) {
                const double dx = x - effects.glareCentre.x;
                const double dy = y - effects.glareCentre.y;
                // Offset from the glare centre, turned by the glare angle and measured in axis
                // lengths. At strength 0.5 the glare adds 127.5 at the centre and about 17 one
                // axis length away.
                const double u = (c * dx + s * dy) / effects.glareAxes.width;
                const double v = (-s * dx + c * dy) / effects.glareAxes.height;
                row[x] = static_cast<float>(255.0 * effects.glareStrength *
                                            std::exp(-2.0 * (u * u + v * v)));
            }
        }
        cv::Mat glare3;
        cv::merge(std::vector<cv::Mat>{glare, glare, glare}, glare3);
        work += glare3;
    }
    if (effects.blur >= 0.3) {
        cv::GaussianBlur(work, work, cv::Size(), effects.blur);
    }
    if (effects.noise > 0) {
        cv::Mat noise(frame.size(), CV_32FC3);
        // Each channel of each pixel gets its own draw, with effects.noise as the standard
        // deviation in grey levels.
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0.0), cv::Scalar::all(effects.noise));
        work += noise;
    }
    work.convertTo(frame, CV_8UC3);
}

} // namespace BenchAr
