#include "platform/vision/MarkerRecognizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/BinaryMatcher.h"
#include "platform/vision/FeatureExtractor.h"
#include "platform/vision/InvertedIndex.h"
#include "platform/vision/MarkerShape.h"
#include "platform/vision/VocabularyTree.h"

namespace Platform::Vision {

namespace {

constexpr int kFrameSide = 640;       // larger frames are searched scaled down to this
constexpr int kMaxMatchBits = 64;     // of 256: farther descriptors are not the same point
constexpr float kRatio = 0.8f;        // best match clearly nearer than the second best
constexpr double kRansacPixels = 4.0; // in the searched frame
constexpr double kRefinePixels = 3.0;
constexpr double kMinInlierShare = 0.2;
// The agreeing points must span this share of the marker: packaging shares
// lettering, logos and bar codes, and a patch of those alone is not the marker.
constexpr double kMinSpread = 0.12;
constexpr float kGuideRadius = 6.0f; // around a marker point projected by the first fit
constexpr int kGuideCell = 16;
constexpr int kRansacRounds = 1000;
constexpr int kGlanceStep = 4;
// The tree is trained on up to this many descriptors of the markers at hand,
// and again whenever the database has doubled since, until it was trained on
// this many markers: by then it is a generic vocabulary of the packaging.
constexpr int kTrainingRows = 100000;
constexpr std::size_t kSettledMarkers = 1000;
constexpr std::uint32_t kTreeSeed = 20240611u;
// Slanted views simulated at Add: squeeze (2 is about 60 degrees, 1.41 about
// 45) and its direction in degrees.
constexpr std::array<std::pair<double, double>, 2> kTiltedViews{{{1.41, 0.0}, {2.0, 0.0}}};

struct Marker {
    std::string name;
    cv::Size size;
    std::vector<cv::Point2f> points; // in the picture's pixels
    std::vector<float> angles;
    cv::Mat descriptors;
    // The frontal features come first; those of the squeezed views after
    // them place their points less exactly.
    int frontal{0};
    // Per feature, the frontal feature it shows again (itself for those).
    std::vector<int> places;
    std::vector<int> words; // filled when indexed
};

struct Frame {
    FeatureExtractor::Features features;
    std::vector<int> words;
    cv::Size size;
    // Feature indices per kGuideCell square, for matching near a projection.
    int columns{0};
    std::vector<std::vector<int>> cells;
};

using Match = BinaryMatcher::Match; // marker feature, frame feature

// A squeezed view's feature lying on a frontal one shows the same point.
std::vector<int> Places(const std::vector<cv::Point2f>& points, int frontal) {
    constexpr float kSame = 3.0f; // picture pixels
    std::vector<int> places(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        places[i] = static_cast<int>(i);
        if (static_cast<int>(i) < frontal)
            continue;
        float best = kSame * kSame;
        for (int f = 0; f < frontal; ++f) {
            const cv::Point2f offset = points[i] - points[static_cast<std::size_t>(f)];
            if (const float d = offset.dot(offset); d <= best) {
                best = d;
                places[i] = f;
            }
        }
    }
    return places;
}

std::vector<int> Words(const VocabularyTree& tree, const cv::Mat& descriptors) {
    std::vector<int> words(static_cast<std::size_t>(descriptors.rows));
    for (int i = 0; i < descriptors.rows; ++i)
        words[static_cast<std::size_t>(i)] = tree.Word(descriptors.ptr<std::uint8_t>(i));
    return words;
}

const std::uint8_t* Row(const cv::Mat& descriptors, int index) {
    return descriptors.ptr<std::uint8_t>(index);
}

// Nearest frame feature to where the fitted homography puts each marker feature.
std::vector<Match> ProjectedMatches(const Marker& marker, const Frame& frame,
                                    const cv::Matx33d& homography) {
    std::vector<Match> matches;
    std::vector<int> distances;
    const int rows = static_cast<int>(frame.cells.size()) / std::max(1, frame.columns);
    for (int i = 0; i < marker.descriptors.rows; ++i) {
        const cv::Point2f point = marker.points[static_cast<std::size_t>(i)];
        const cv::Vec3d p = homography * cv::Vec3d(point.x, point.y, 1.0);
        if (std::abs(p[2]) < 1e-9)
            continue;
        const cv::Point2f seen(static_cast<float>(p[0] / p[2]), static_cast<float>(p[1] / p[2]));
        if (!std::isfinite(seen.x) || !std::isfinite(seen.y) || seen.x < -kGuideRadius ||
            seen.y < -kGuideRadius || seen.x > frame.size.width + kGuideRadius ||
            seen.y > frame.size.height + kGuideRadius)
            continue;
        const int x0 = std::max(0, static_cast<int>((seen.x - kGuideRadius) / kGuideCell));
        const int x1 =
            std::min(frame.columns - 1, static_cast<int>((seen.x + kGuideRadius) / kGuideCell));
        const int y0 = std::max(0, static_cast<int>((seen.y - kGuideRadius) / kGuideCell));
        const int y1 = std::min(rows - 1, static_cast<int>((seen.y + kGuideRadius) / kGuideCell));
        int best = kMaxMatchBits + 1;
        int bestFeature = -1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int f : frame.cells[static_cast<std::size_t>(y * frame.columns + x)]) {
                    const cv::Point2f offset =
                        frame.features.points[static_cast<std::size_t>(f)] - seen;
                    if (offset.dot(offset) > kGuideRadius * kGuideRadius)
                        continue;
                    const int d = BinaryMatcher::Distance(Row(marker.descriptors, i),
                                                          Row(frame.features.descriptors, f));
                    if (d < best) {
                        best = d;
                        bestFeature = f;
                    }
                }
        if (bestFeature >= 0) {
            matches.emplace_back(i, bestFeature);
            distances.push_back(best);
        }
    }
    return BinaryMatcher::OneToOne(matches, distances);
}

// Matches of one marker turn its features by about the same angle (the
// marker's turn in the frame, give or take what perspective adds); chance
// matches turn them every which way. Keeps the matches near the commonest turn.
std::vector<Match> ConsistentTurn(const Marker& marker, const Frame& frame,
                                  const std::vector<Match>& matches) {
    constexpr int kBins = 36;
    constexpr int kReach = 2; // bins either side of the commonest kept
    std::array<int, kBins> counts{};
    std::vector<int> bins;
    bins.reserve(matches.size());
    for (const auto& [m, f] : matches) {
        float turn = frame.features.angles[static_cast<std::size_t>(f)] -
                     marker.angles[static_cast<std::size_t>(m)];
        turn = std::fmod(turn + 720.0f, 360.0f);
        const int bin = std::clamp(static_cast<int>(turn * kBins / 360.0f), 0, kBins - 1);
        bins.push_back(bin);
        ++counts[static_cast<std::size_t>(bin)];
    }
    const auto peak =
        static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    std::vector<Match> kept;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const int apart = std::abs(bins[i] - peak);
        if (std::min(apart, kBins - apart) <= kReach)
            kept.push_back(matches[i]);
    }
    return kept;
}

struct Fit {
    cv::Matx33d homography;
    int inliers{0};
    double spread{0}; // area of the inliers' hull on the marker, in marker pixels
};

std::optional<Fit> FitHomography(const Marker& marker, const Frame& frame,
                                 const std::vector<Match>& matches, int method, double pixels) {
    std::vector<cv::Point2f> source;
    std::vector<cv::Point2f> target;
    for (const auto& [m, f] : matches) {
        source.push_back(marker.points[static_cast<std::size_t>(m)]);
        target.push_back(frame.features.points[static_cast<std::size_t>(f)]);
    }
    std::vector<unsigned char> mask;
    const cv::Mat found =
        cv::findHomography(source, target, method, pixels, mask, kRansacRounds, 0.995);
    if (found.empty())
        return std::nullopt;
    Fit fit;
    fit.homography = cv::Matx33d(found);
    fit.inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
    std::vector<cv::Point2f> agreeing;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i])
            agreeing.push_back(source[i]);
    if (agreeing.size() >= 3) {
        std::vector<cv::Point2f> hull;
        cv::convexHull(agreeing, hull);
        fit.spread = cv::contourArea(hull);
    }
    return fit;
}

} // namespace

struct MarkerRecognizer::Impl {
    Options options;
    std::vector<Marker> markers;
    // Detect may run on several threads at once; the first one after Adds
    // builds the index under this lock, the others wait for it.
    std::mutex indexLock;
    VocabularyTree tree;
    InvertedIndex index;
    std::size_t indexed{0};
    std::size_t trainedOn{0};

    void BuildIndex();
    void Train();
    std::optional<MarkerDetection> Verify(int candidate, const Frame& frame) const;
};

void MarkerRecognizer::Impl::Train() {
    int total = 0;
    for (const Marker& marker : markers)
        total += marker.descriptors.rows;
    // Every stride-th descriptor of every marker, so later markers count as
    // much as the first ones.
    const int stride = std::max(1, (total + kTrainingRows - 1) / kTrainingRows);
    cv::Mat rows;
    rows.reserve(static_cast<std::size_t>(total / stride + 1));
    int position = 0;
    for (const Marker& marker : markers)
        for (int i = 0; i < marker.descriptors.rows; ++i, ++position)
            if (position % stride == 0)
                rows.push_back(marker.descriptors.row(i));
    tree.Train(rows, VocabularyTree::Options{}, kTreeSeed);
    trainedOn = markers.size();
    indexed = 0;
}

void MarkerRecognizer::Impl::BuildIndex() {
    std::lock_guard lock(indexLock);
    if (indexed == markers.size() && !tree.Empty())
        return;
    if (markers.empty())
        return;
    if (tree.Empty() || (trainedOn < kSettledMarkers && markers.size() >= 2 * trainedOn))
        Train();
    for (std::size_t m = indexed; m < markers.size(); ++m) {
        markers[m].words = Words(tree, markers[m].descriptors);
    }
    indexed = markers.size();
    std::vector<std::vector<int>> words;
    words.reserve(markers.size());
    for (const Marker& marker : markers)
        words.push_back(marker.words);
    index.Build(tree.Words(), words);
}

std::optional<MarkerDetection> MarkerRecognizer::Impl::Verify(int candidate,
                                                              const Frame& frame) const {
    const Marker& marker = markers[static_cast<std::size_t>(candidate)];
    // A look at every kGlanceStep-th frame feature first: a marker that is
    // not there rarely keeps its share of the matches needed, and this costs
    // a fraction of the full comparison.
    const std::vector<Match> glance =
        ConsistentTurn(marker, frame,
                       BinaryMatcher::Nearest(frame.features.descriptors, marker.descriptors,
                                              kMaxMatchBits, kRatio, kGlanceStep, &marker.places));
    if (static_cast<int>(glance.size()) * kGlanceStep < 2 * options.minInliers)
        return std::nullopt;
    const std::vector<Match> matches =
        ConsistentTurn(marker, frame,
                       BinaryMatcher::Nearest(frame.features.descriptors, marker.descriptors,
                                              kMaxMatchBits, kRatio, 1, &marker.places));
    if (static_cast<int>(matches.size()) < options.minInliers)
        return std::nullopt;
    auto fit = FitHomography(marker, frame, matches, cv::USAC_FAST, kRansacPixels);
    if (!fit || fit->inliers < options.minInliers ||
        fit->inliers < kMinInlierShare * static_cast<double>(matches.size()))
        return std::nullopt;
    const cv::Size2f picture(static_cast<float>(marker.size.width),
                             static_cast<float>(marker.size.height));
    if (fit->spread < kMinSpread * marker.size.area())
        return std::nullopt;
    if (!MarkerShape::Plausible(MarkerShape::Project(fit->homography, picture), picture,
                                frame.size))
        return std::nullopt;
    // The first fit finds the marker; matching again near where it puts each
    // marker point gathers many more agreeing points for exact corners.
    const std::vector<Match> guided = ProjectedMatches(marker, frame, fit->homography);
    if (static_cast<int>(guided.size()) >= options.minInliers)
        if (auto refined = FitHomography(marker, frame, guided, cv::USAC_FAST, kRefinePixels);
            refined && refined->inliers >= fit->inliers)
            fit = refined;
    MarkerDetection detection;
    detection.index = candidate;
    detection.name = marker.name;
    detection.homography = fit->homography;
    detection.corners = MarkerShape::Project(fit->homography, picture);
    detection.inliers = fit->inliers;
    if (!MarkerShape::Plausible(detection.corners, picture, frame.size))
        return std::nullopt;
    return detection;
}

MarkerRecognizer::MarkerRecognizer() : MarkerRecognizer(Options{}) {}

MarkerRecognizer::MarkerRecognizer(Options options) : m_Impl(std::make_unique<Impl>()) {
    m_Impl->options = options;
    m_Impl->options.minInliers = std::max(8, options.minInliers);
}

MarkerRecognizer::~MarkerRecognizer() = default;

int MarkerRecognizer::Add(const std::string& name, const cv::Mat& picture, std::string* why) {
    const auto refuse = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return -1;
    };
    const cv::Mat grey = FeatureExtractor::Grey(picture);
    if (grey.empty())
        return refuse("not an 8-bit grey or colour picture");
    auto features = FeatureExtractor::Marker(grey, std::max(1, m_Impl->options.markerFeatures));
    // A marker must offer several times the matches a detection needs, since
    // a view at an angle or in poor light keeps only part of them.
    const int needed = std::max(3 * m_Impl->options.minInliers, 60);
    const int found = static_cast<int>(features.points.size());
    if (found < needed)
        return refuse("too few distinctive features (" + std::to_string(found) + ", needs " +
                      std::to_string(needed) +
                      "): a plain or blurred picture cannot be recognised");
    const cv::Rect2f spread = cv::boundingRect(features.points);
    if (spread.area() < 0.25f * static_cast<float>(grey.cols) * static_cast<float>(grey.rows))
        return refuse("its distinctive features cover less than a quarter of the picture");
    Marker marker;
    marker.name = name;
    marker.size = grey.size();
    marker.points = std::move(features.points);
    marker.angles = std::move(features.angles);
    marker.descriptors = features.descriptors.clone();
    marker.frontal = marker.descriptors.rows;
    // ORB descriptors do not survive a steep slant; features of the picture
    // squeezed as a slanted camera would see it do.
    if (m_Impl->options.tiltedFeatures > 0)
        for (const auto& [tilt, direction] : kTiltedViews) {
            auto view =
                FeatureExtractor::Tilted(grey, tilt, direction, m_Impl->options.tiltedFeatures);
            if (view.points.empty())
                continue;
            marker.points.insert(marker.points.end(), view.points.begin(), view.points.end());
            marker.angles.insert(marker.angles.end(), view.angles.begin(), view.angles.end());
            marker.descriptors.push_back(view.descriptors);
        }
    marker.places = Places(marker.points, marker.frontal);
    m_Impl->markers.push_back(std::move(marker));
    return static_cast<int>(m_Impl->markers.size()) - 1;
}

int MarkerRecognizer::Count() const {
    return static_cast<int>(m_Impl->markers.size());
}

const std::string& MarkerRecognizer::Name(int index) const {
    static const std::string none;
    if (index < 0 || index >= Count())
        return none;
    return m_Impl->markers[static_cast<std::size_t>(index)].name;
}

cv::Size MarkerRecognizer::PictureSize(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return m_Impl->markers[static_cast<std::size_t>(index)].size;
}

void MarkerRecognizer::Prepare() const {
    m_Impl->BuildIndex();
}

std::vector<MarkerDetection> MarkerRecognizer::Detect(const cv::Mat& picture) const {
    std::vector<MarkerDetection> detections;
    const cv::Mat grey = FeatureExtractor::Grey(picture);
    if (grey.empty() || m_Impl->markers.empty())
        return detections;
    Prepare();
    Frame frame;
    cv::Mat working = grey;
    double scale = 1.0;
    if (std::max(grey.cols, grey.rows) > kFrameSide) {
        scale = static_cast<double>(kFrameSide) / std::max(grey.cols, grey.rows);
        cv::resize(grey, working, cv::Size(), scale, scale, cv::INTER_AREA);
    }
    frame.size = working.size();
    frame.features = FeatureExtractor::Frame(working, std::max(1, m_Impl->options.frameFeatures));
    if (frame.features.points.empty())
        return detections;
    frame.words = Words(m_Impl->tree, frame.features.descriptors);
    frame.columns = (frame.size.width + kGuideCell - 1) / kGuideCell;
    const int rows = (frame.size.height + kGuideCell - 1) / kGuideCell;
    frame.cells.assign(static_cast<std::size_t>(frame.columns * rows), {});
    for (std::size_t i = 0; i < frame.features.points.size(); ++i) {
        const cv::Point2f p = frame.features.points[i];
        const int x = std::clamp(static_cast<int>(p.x) / kGuideCell, 0, frame.columns - 1);
        const int y = std::clamp(static_cast<int>(p.y) / kGuideCell, 0, rows - 1);
        frame.cells[static_cast<std::size_t>(y * frame.columns + x)].push_back(static_cast<int>(i));
    }
    const auto candidates = m_Impl->index.Query(frame.words, m_Impl->options.maxCandidates);
    const cv::Matx33d toFrame(1.0 / scale, 0, 0, 0, 1.0 / scale, 0, 0, 0, 1);
    for (const auto& candidate : candidates) {
        auto detection = m_Impl->Verify(candidate.marker, frame);
        if (!detection)
            continue;
        detection->homography = toFrame * detection->homography;
        for (cv::Point2f& corner : detection->corners)
            corner *= static_cast<float>(1.0 / scale);
        detections.push_back(std::move(*detection));
    }
    std::stable_sort(
        detections.begin(), detections.end(),
        [](const MarkerDetection& a, const MarkerDetection& b) { return a.inliers > b.inliers; });
    if (static_cast<int>(detections.size()) > m_Impl->options.maxDetections)
        detections.resize(static_cast<std::size_t>(std::max(0, m_Impl->options.maxDetections)));
    return detections;
}

} // namespace Platform::Vision
