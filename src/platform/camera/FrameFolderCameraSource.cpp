/*
 * Plays the pictures of one folder as a timed stream. Open lists and sorts the files and decodes
 * the first, which proves the folder usable and sets the frame size. Next turns the time into an
 * index into the sorted list and reads a file only when that index has moved past m_Given. A
 * picture that fails to decode sets m_Failure, which ends the stream for good.
 */
#include "platform/camera/FrameFolderCameraSource.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>
#include <utility>

#include <opencv2/imgcodecs.hpp>

#include "platform/camera/CameraFrames.h"

namespace Platform {

namespace fs = std::filesystem;

namespace {

bool IsPicture(const fs::path& file) {
    static constexpr std::array<std::string_view, 10> kExtensions{
        ".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".webp", ".ppm", ".pgm", ".pnm"};
    std::string extension = file.extension().string();
    // The lower-cased copy lets ".JPG" match. Taking unsigned char matters because std::tolower is
    // undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// Looks at the folder itself, not its subfolders. A listing error ends the loop and reaches the
// caller through `error`, so the list may then be partial.
std::vector<fs::path> Pictures(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from `error` so that one entry that cannot be examined is skipped instead of
        // ending the listing.
        std::error_code ignored;
        if (it->is_regular_file(ignored) && IsPicture(it->path()))
            files.push_back(it->path());
    }
    // Directory iteration has no set order, so sorting fixes the playback. Names compare character
    // by character: "10.png" comes before "2.png", and numbered files need leading zeros.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

} // namespace

Engine::ErrorOr<std::unique_ptr<FrameFolderCameraSource>>
FrameFolderCameraSource::Open(const std::string& folder) {
    std::error_code error;
    std::vector<fs::path> files = Pictures(folder, error);
    if (error)
        return Engine::Error("cannot open the camera folder " + folder + ": " + error.message());
    if (files.empty())
        return Engine::Error("cannot open the camera folder " + folder + ": it holds no pictures");
    cv::Mat first = cv::imread(files.front().string(), cv::IMREAD_COLOR);
    if (first.empty())
        return Engine::Error("cannot open the camera folder " + folder + ": " +
                             files.front().filename().string() + " does not decode");
    return std::unique_ptr<FrameFolderCameraSource>(
        new FrameFolderCameraSource(folder, std::move(files), std::move(first)));
}

// m_Size is read from the member m_First, not the moved-from parameter, so m_First must stay
// declared before m_Size.
FrameFolderCameraSource::FrameFolderCameraSource(std::string name, std::vector<fs::path> files,
                                                 cv::Mat first)
    : m_Name(std::move(name)), m_Files(std::move(files)), m_First(std::move(first)),
      m_Size(m_First.size()) {}

std::optional<cv::Mat> FrameFolderCameraSource::Next(double now) {
    const std::int64_t last = static_cast<std::int64_t>(m_Files.size()) - 1;
    // Holding the index at the last picture ends playback: with 3 files, frame 30 becomes 2, and
    // once 2 is given nothing newer is due.
    const std::int64_t due = std::min(m_Clock.DueFrame(now), last);
    if (!m_Failure.empty() || due <= m_Given)
        return std::nullopt;
    // Recorded before the read, so an index is tried once even if its picture fails.
    m_Given = due;
    if (due == 0) {
        // The picture decoded by Open is given away without a second read, and the member lets go
        // of it.
        cv::Mat first = std::move(m_First);
        m_First = cv::Mat();
        return first;
    }
    m_First = cv::Mat();
    // Pictures passed over by a slow runtime are not read at all.
    const fs::path& file = m_Files[static_cast<std::size_t>(due)];
    cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (picture.empty()) {
        m_Failure = "the camera folder's picture " + file.filename().string() + " does not decode";
        return std::nullopt;
    }
    return CameraFrames::Fit(picture, m_Size);
}

} // namespace Platform
