#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera/CameraSource.h"
#include "platform/camera/FrameClock.h"

namespace Platform {

// A folder of pictures (PNG, JPEG, BMP, TIFF, WebP, PPM/PGM) played in name
// order at 30 frames per second of the runtime's clock, each read when it is
// due. Every frame has the first picture's size (others are resized). A
// picture that does not decode stops the source, naming the file.
class FrameFolderCameraSource final : public CameraSource {
public:
    static constexpr double kFramesPerSecond = 30.0;

    static Engine::ErrorOr<std::unique_ptr<FrameFolderCameraSource>>
    Open(const std::string& folder);

    const std::string& Name() const override { return m_Name; }
    cv::Size FrameSize() const override { return m_Size; }
    std::optional<cv::Mat> Next(double now) override;
    std::string FailureText() const override { return m_Failure; }

    int FrameCount() const { return static_cast<int>(m_Files.size()); }

private:
    FrameFolderCameraSource(std::string name, std::vector<std::filesystem::path> files,
                            cv::Mat first);

    std::string m_Name;
    std::vector<std::filesystem::path> m_Files;
    cv::Mat m_First;
    cv::Size m_Size;
    FrameClock m_Clock{kFramesPerSecond};
    std::int64_t m_Given{-1};
    std::string m_Failure;
};

} // namespace Platform
