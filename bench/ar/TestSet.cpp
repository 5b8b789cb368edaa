/*
 * Turns a test set into its JSON manifest and back. Reading parses the whole file, then passes
 * each marker and frame through small helpers that throw on malformed content; Read catches what
 * they throw and returns it as an error naming the manifest. Writing leaves out what a frame does
 * not know, and the reading helpers put the same defaults back, so both directions must change
 * together. The folder is taken from the manifest's own path on reading and is not stored.
 */
#include "TestSet.h"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

namespace BenchAr {

namespace {

using Json = nlohmann::json;

Json MarkersJson(const std::vector<MarkerEntry>& markers) {
    Json out = Json::array();
    for (const MarkerEntry& m : markers) {
        out.push_back({{"name", m.name}, {"file", m.file}});
    }
    return out;
}

// Keys are left out for empty texts, missing corners and negative numbers; ReadFrame turns an
// absent key back into the same empty text, empty optional or -1.
Json FrameJson(const FrameTruth& f) {
    Json out{{"file", f.file}};
    if (!f.marker.empty()) {
        out["marker"] = f.marker;
    }
    if (!f.distractor.empty()) {
        out["distractor"] = f.distractor;
    }
    if (f.corners) {
        Json corners = Json::array();
        for (const cv::Point2f& p : *f.corners) {
            // A hundredth of a pixel keeps the file short and loses nothing.
            corners.push_back({std::round(p.x * 100.0) / 100.0, std::round(p.y * 100.0) / 100.0});
        }
        out["corners"] = corners;
    }
    if (f.tilt >= 0) {
        // Kept to a tenth of a degree, so 33.27 is stored as 33.3; the area below keeps three
        // decimals, so 0.2346 becomes 0.235.
        out["tilt"] = std::round(f.tilt * 10.0) / 10.0;
    }
    if (f.area >= 0) {
        out["area"] = std::round(f.area * 1000.0) / 1000.0;
    }
    return out;
}

// A missing or null key gives an empty text, and the caller decides whether that is allowed; a
// value of another type throws.
std::string Text(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    }
    return it->get<std::string>();
}

// Gives -1, the mark for "not known" in FrameTruth, when the key is missing; a value that is not a
// number is treated the same way rather than refused, unlike in Text.
double Number(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return -1;
    }
    return it->get<double>();
}

// A relative path that stays inside the set's folder.
std::string Relative(std::string path, const char* what) {
    const std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) {
        throw std::runtime_error(std::string(what) + " \"" + path + "\" is not a relative path");
    }
    // Compares whole path components, so "a/../b" is refused although it would end inside the
    // folder, while a file named "..a" passes.
    for (const auto& part : p) {
        if (part == "..") {
            throw std::runtime_error(std::string(what) + " \"" + path + "\" leaves the folder");
        }
    }
    return path;
}

// An absent key gives an empty list, which lets a manifest hold frames alone. The file's order is
// kept, since a database of N takes the first N entries.
std::vector<MarkerEntry> ReadMarkers(const Json& root, const char* key) {
    std::vector<MarkerEntry> out;
    const auto it = root.find(key);
    if (it == root.end()) {
        return out;
    }
    if (!it->is_array()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    }
    for (const Json& m : *it) {
        // Relative refuses an empty path, so an entry without a file throws here, as does one that
        // is not an object, in which no key is found.
        MarkerEntry entry{Text(m, "name"), Relative(Text(m, "file"), "marker file")};
        if (entry.name.empty()) {
            throw std::runtime_error(std::string("a marker of \"") + key + "\" has no name");
        }
        out.push_back(std::move(entry));
    }
    return out;
}

FrameTruth ReadFrame(const Json& f) {
    if (!f.is_object()) {
        throw std::runtime_error("a frame is not an object");
    }
    FrameTruth frame;
    frame.file = Relative(Text(f, "file"), "frame file");
    frame.marker = Text(f, "marker");
    frame.distractor = Text(f, "distractor");
    frame.tilt = Number(f, "tilt");
    frame.area = Number(f, "area");
    // Corners may be absent, but when the key is there it must hold exactly four [x, y] pairs; a
    // null is refused too.
    if (const auto it = f.find("corners"); it != f.end()) {
        if (!it->is_array() || it->size() != 4) {
            throw std::runtime_error("frame " + frame.file + ": \"corners\" is not four points");
        }
        std::array<cv::Point2f, 4> corners{};
        for (std::size_t i = 0; i < 4; ++i) {
            const Json& p = (*it)[i];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                throw std::runtime_error("frame " + frame.file + ": a corner is not [x, y]");
            }
            corners[i] = cv::Point2f(p[0].get<float>(), p[1].get<float>());
        }
        frame.corners = corners;
    }
    // A named marker without corners could not be scored for recall. The reverse is accepted:
    // corners with no marker name, as a frame showing a distractor may have.
    if (!frame.marker.empty() && !frame.corners) {
        throw std::runtime_error("frame " + frame.file + " names a marker but not its corners");
    }
    return frame;
}

} // namespace

Engine::ErrorOr<TestSet> TestSet::Read(const std::filesystem::path& manifest) {
    std::ifstream in(manifest);
    if (!in) {
        return Engine::Error("cannot read " + manifest.string());
    }
    // The JSON library's own exceptions, from bad syntax, a seed of the wrong type or a frameSize
    // with fewer than two numbers, end in the same handler as those of the helpers.
    try {
        const Json root = Json::parse(in);
        if (!root.is_object()) {
            return Engine::Error(manifest.string() + " is not a JSON object");
        }
        TestSet set;
        set.folder = manifest.parent_path();
        set.seed = root.value("seed", 0u);
        if (const auto it = root.find("frameSize"); it != root.end()) {
            set.frameSize = cv::Size(it->at(0).get<int>(), it->at(1).get<int>());
        }
        set.database = ReadMarkers(root, "database");
        set.outside = ReadMarkers(root, "outside");
        set.backgrounds = root.value("backgrounds", std::vector<std::string>{});
        const Json frames = root.value("frames", Json::array());
        if (!frames.is_array()) {
            return Engine::Error(manifest.string() + ": \"frames\" is not a list");
        }
        for (const Json& f : frames) {
            set.frames.push_back(ReadFrame(f));
        }
        return set;
    } catch (const std::exception& e) {
        return Engine::Error(manifest.string() + ": " + e.what());
    }
}

Engine::ErrorOr<void> TestSet::Write(const std::filesystem::path& manifest) const {
    Json root{{"seed", seed},
              {"frameSize", {frameSize.width, frameSize.height}},
              {"database", MarkersJson(database)},
              {"outside", MarkersJson(outside)},
              {"backgrounds", backgrounds}};
    Json list = Json::array();
    for (const FrameTruth& f : frames) {
        list.push_back(FrameJson(f));
    }
    root["frames"] = std::move(list);
    // The text goes to a ".part" file beside the manifest and is then renamed over it, so a
    // failure while writing leaves the earlier manifest as it was.
    const std::filesystem::path temporary = manifest.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << root.dump(1) << '\n';
        // A failed open shows up here as well, because the stream stays in its failed state
        // through the output.
        if (!out) {
            return Engine::Error("cannot write " + temporary.string());
        }
    }
    // The inner scope has closed the stream by now, so its buffered text has been handed over
    // before the file takes its final name. The error code makes rename report failure without
    // throwing.
    std::error_code error;
    std::filesystem::rename(temporary, manifest, error);
    if (error) {
        return Engine::Error("cannot write " + manifest.string() + ": " + error.message());
    }
    return {};
}

} // namespace BenchAr
