/*
 * Chooses the camera backend from the option text: the device prefix is tested first, then the
 * file system is asked for a folder, and the rest goes to the video reader.
 */
#include "platform/camera/CameraSource.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/camera/FrameFolderCameraSource.h"
#include "platform/camera/V4l2CameraSource.h"
#include "platform/camera/VideoFileCameraSource.h"

namespace Platform {

namespace {

// Moves ownership from the concrete source to a base pointer, or passes the error text on.
template <class T>
Engine::ErrorOr<std::unique_ptr<CameraSource>>
AsSource(Engine::ErrorOr<std::unique_ptr<T>> opened) {
    if (!opened)
        return Engine::Error(opened.ErrorText());
    return std::unique_ptr<CameraSource>(opened.ReleaseValue());
}

} // namespace

Engine::ErrorOr<std::unique_ptr<CameraSource>> CameraSource::Open(std::string_view option) {
    const std::string text(option);
    if (text.empty())
        return Engine::Error("no camera source given");
    if (text.starts_with("/dev/video"))
        return AsSource(V4l2CameraSource::Open(text));
    // With an error code the query does not throw; a path that cannot be examined falls through to
    // the video reader.
    std::error_code error;
    if (std::filesystem::is_directory(text, error))
        return AsSource(FrameFolderCameraSource::Open(text));
    return AsSource(VideoFileCameraSource::Open(text));
}

} // namespace Platform
