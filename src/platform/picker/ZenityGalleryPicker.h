#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/picker/ChosenPicture.h"
#include "platform/picker/FileGalleryPicker.h"
#include "platform/picker/GalleryPicker.h"

namespace Engine {
class Log;
}

namespace Platform {

// A desktop without the file chooser portal: PickImage starts the zenity
// file dialog as a program of its own and returns at once; each Poll() looks,
// without waiting, whether it has ended. Its exit status 0 with a path on its
// output picks that file (decoded as every desktop picker does), 1 is a
// dismissed dialog and raises nothing, anything else is a log line. Where the
// program cannot be started, the app's own list is used instead, as
// FileGalleryPicker offers it (ChoiceNeeded, then Choose or CancelChoice). A
// dialog still open when the picker goes is ended with it.
//
// A desktop has no runtime permissions: every permission counts as granted.
class ZenityGalleryPicker final : public GalleryPicker {
public:
    struct Options {
        // The dialog program; a bare name is looked up in PATH.
        std::filesystem::path program{"zenity"};
        std::string title{"Choose a photo"};
        // Where the dialog opens, and what the app's own list shows.
        std::filesystem::path picturesFolder;
        std::size_t maxListed{PictureFolder::kDefaultLimit};
        int maxPreviewSide{ChosenPicture::Limits{}.maxPreviewSide};
        std::uintmax_t maxFileBytes{ChosenPicture::Limits{}.maxFileBytes};
    };

    // `log`, when given, must outlive the picker.
    explicit ZenityGalleryPicker(Options options, Engine::Log* log = nullptr);
    ~ZenityGalleryPicker() override;
    ZenityGalleryPicker(const ZenityGalleryPicker&) = delete;
    ZenityGalleryPicker& operator=(const ZenityGalleryPicker&) = delete;

    bool HasUserAuthorizedPermission(std::string_view permission) const override;
    void RequestUserPermission(std::string_view permission) override;
    // Starts the dialog; while one is open this does nothing.
    void PickImage() override;
    // Answers to the app's own list, used when the dialog cannot be started.
    void Choose(const std::string& path) override;
    void CancelChoice() override;

    void Poll() override;
    // While the dialog is open or an answer is still to be raised.
    bool Busy() const override;
    bool WaitForActivity(double maxSeconds) override;

    const Options& GetOptions() const { return m_Options; }
    // The program and arguments PickImage starts.
    std::vector<std::string> Arguments() const;
    // The program's path from a name or path: a bare name is searched in
    // PATH; empty when it is not an executable file.
    static std::filesystem::path FindProgram(const std::filesystem::path& program);

private:
    bool Start();
    void ReadOutput();
    void Finish(int status);
    void StopDialog();

    Options m_Options;
    Engine::Log* m_Log{nullptr};
    // The app's own list and the decoding of a chosen file.
    FileGalleryPicker m_Files;
    pid_t m_Pid{-1};
    int m_Output{-1};
    std::string m_Text;

    Engine::Event<void(std::shared_ptr<Engine::Texture2D>, std::string)>::Handler m_ForwardPicked{
        [this](std::shared_ptr<Engine::Texture2D> texture, std::string path) {
            ImagePicked(std::move(texture), std::move(path));
        }};
    Engine::Event<void(std::string)>::Handler m_ForwardFailed{
        [this](std::string message) { PickFailed(std::move(message)); }};
    Engine::Event<void(std::vector<std::string>)>::Handler m_ForwardChoice{
        [this](std::vector<std::string> paths) { ChoiceNeeded(std::move(paths)); }};
};

} // namespace Platform
