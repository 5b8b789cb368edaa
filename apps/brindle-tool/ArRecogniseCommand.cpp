/*
 * Looks for marker pictures in frame pictures and prints one JSON line a frame. Parse sorts the
 * arguments into markers and frames, reading folders but not yet opening a picture; Run then adds
 * the markers to one recogniser, prepares it and passes the frames through in the order given. A
 * marker that cannot be used ends the run before a frame is searched, while an unreadable frame is
 * skipped and only turns the exit status to 1.
 */
#include "ArRecogniseCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string_view>

#include <opencv2/imgcodecs.hpp>

#include "platform/json/Json.h"
#include "platform/vision/MarkerRecognizer.h"

namespace BrindleTool {

namespace {

namespace fs = std::filesystem;

struct MarkerFile {
    std::string name;
    std::string path;
};

struct Call {
    std::vector<MarkerFile> markers;
    std::vector<std::string> frames;
};

bool IsPicture(const fs::path& path) {
    std::string extension = path.extension().string();
    // The extension is lowered first, so "A.JPG" counts too. The lambda takes an unsigned char
    // because std::tolower is undefined for negative values, which a plain char can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" ||
           extension == ".bmp" || extension == ".webp";
}

// Usage faults come back as text; an unreadable folder too (status 1).
Engine::ErrorOr<Call> Parse(const std::vector<std::string>& arguments, bool& usageFault) {
    Call call;
    // Starts as true so that each early return below counts as a usage fault by default; only a
    // folder that cannot be read and a full success set it to false.
    usageFault = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--marker" || argument == "--markers-dir") {
            if (i + 1 >= arguments.size())
                return Engine::Error(argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--marker") {
                // Splits at the first "=", so the path may contain more of them: "3=a=b.jpg" gives
                // the name "3" and the path "a=b.jpg". An empty name or an empty path is refused.
                const auto equals = value.find('=');
                if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
                    return Engine::Error("--marker wants NAME=PICTURE, not \"" + value + "\"");
                call.markers.push_back({value.substr(0, equals), value.substr(equals + 1)});
                continue;
            }
            std::error_code error;
            std::vector<fs::path> found;
            // The error_code forms report a missing or unreadable folder through `error` instead
            // of throwing. The loop tests it at each step, so a failure halfway also ends up in
            // the message below.
            for (fs::directory_iterator it(value, error), end; !error && it != end;
                 it.increment(error))
                if (it->is_regular_file() && IsPicture(it->path()))
                    found.push_back(it->path());
            if (error) {
                usageFault = false;
                return Engine::Error("cannot read the folder " + value + ": " + error.message());
            }
            // Directory order is unspecified; sorting adds the markers in the same order on each
            // run.
            std::sort(found.begin(), found.end());
            // The stem becomes the name, so "markers/3.jpg" is marker "3". Names are not compared
            // here: "3.jpg" and "3.png" yield two entries called "3".
            for (const fs::path& path : found)
                call.markers.push_back({path.stem().string(), path.string()});
        } else if (argument.starts_with("--")) {
            return Engine::Error("unknown option " + argument);
        } else {
            call.frames.push_back(argument);
        }
    }
    // Tested after all arguments, so markers and frames may come in any order. A folder without
    // pictures also ends here if no other marker was given.
    if (call.markers.empty())
        return Engine::Error("no marker pictures given");
    if (call.frames.empty())
        return Engine::Error("no frame pictures given");
    usageFault = false;
    return call;
}

// Only files are handed to the decoder, so a missing one gets our message
// rather than the library's warning.
cv::Mat ReadPicture(const std::string& path) {
    // With an error_code a failed lookup yields false instead of an exception. An empty Mat stands
    // for both a missing file and one that imread cannot decode, so callers test empty().
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return {};
    return cv::imread(path, cv::IMREAD_COLOR);
}

// Rounds to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
double Tenths(double value) {
    return std::round(value * 10.0) / 10.0;
}

nlohmann::ordered_json Found(const Platform::Vision::MarkerDetection& detection) {
    nlohmann::ordered_json corners = nlohmann::ordered_json::array();
    for (const cv::Point2f& corner : detection.corners)
        corners.push_back({Tenths(corner.x), Tenths(corner.y)});
    return {{"name", detection.name}, {"corners", corners}};
}

} // namespace

int ArRecogniseCommand::Run(const std::vector<std::string>& arguments, std::ostream& output,
                            std::ostream& errors) {
    bool usageFault = false;
    auto call = Parse(arguments, usageFault);
    if (!call) {
        errors << "brindle-tool ar-recognise: " << call.ErrorText() << "\n";
        if (usageFault)
            errors << "Usage:\n" << kUsage;
        return usageFault ? 2 : 1;
    }
    Platform::Vision::MarkerRecognizer recognizer;
    for (const MarkerFile& marker : call.Value().markers) {
        const cv::Mat picture = ReadPicture(marker.path);
        if (picture.empty()) {
            errors << "brindle-tool ar-recognise: cannot read the marker picture " << marker.path
                   << "\n";
            return 1;
        }
        std::string why;
        // A negative result means the marker was not accepted, and `why` then holds the reason for
        // the message.
        if (recognizer.Add(marker.name, picture, &why) < 0) {
            errors << "brindle-tool ar-recognise: marker " << marker.name << " (" << marker.path
                   << ") cannot be used: " << why << "\n";
            return 1;
        }
    }
    recognizer.Prepare(); // the index is built once, not inside the first frame's time
    int status = 0;
    for (const std::string& path : call.Value().frames) {
        const cv::Mat frame = ReadPicture(path);
        if (frame.empty()) {
            errors << "brindle-tool ar-recognise: cannot read the frame picture " << path << "\n";
            status = 1;
            // The frame gets a message but no JSON line, so the output can have fewer lines than
            // there were frames.
            continue;
        }
        // The clock covers Detect alone; loading the picture and building the JSON stay out of
        // "ms".
        const auto started = std::chrono::steady_clock::now();
        const auto detections = recognizer.Detect(frame);
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - started;
        nlohmann::ordered_json found = nlohmann::ordered_json::array();
        for (const auto& detection : detections)
            found.push_back(Found(detection));
        const nlohmann::ordered_json line = {
            {"frame", path}, {"found", found}, {"ms", Tenths(spent.count())}};
        // std::endl flushes, so a reader on a pipe gets each frame's line as soon as it is done.
        output << Platform::Json::Dump(line) << std::endl;
    }
    return status;
}

} // namespace BrindleTool
