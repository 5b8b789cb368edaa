#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Texture2D.h"
#include "platform/picker/GalleryPicker.h"

namespace PickerTests {

// Everything a picker raised, in order of kind; subscribed for the life of
// the object, which must go before the picker.
class PickerEvents {
public:
    struct Picked {
        std::shared_ptr<Engine::Texture2D> texture;
        std::string path;
    };

    explicit PickerEvents(Platform::GalleryPicker& picker) : m_Picker(picker) {
        picker.ImagePicked += m_OnPicked;
        picker.PickFailed += m_OnFailed;
        picker.ChoiceNeeded += m_OnChoice;
    }
    ~PickerEvents() {
        m_Picker.ImagePicked -= m_OnPicked;
        m_Picker.PickFailed -= m_OnFailed;
        m_Picker.ChoiceNeeded -= m_OnChoice;
    }
    PickerEvents(const PickerEvents&) = delete;
    PickerEvents& operator=(const PickerEvents&) = delete;

    std::size_t Count() const { return picked.size() + failures.size() + choices.size(); }

    std::vector<Picked> picked;
    std::vector<std::string> failures;
    std::vector<std::vector<std::string>> choices;

private:
    Platform::GalleryPicker& m_Picker;
    Engine::Event<void(std::shared_ptr<Engine::Texture2D>, std::string)>::Handler m_OnPicked{
        [this](std::shared_ptr<Engine::Texture2D> texture, std::string path) {
            picked.push_back({std::move(texture), std::move(path)});
        }};
    Engine::Event<void(std::string)>::Handler m_OnFailed{
        [this](std::string message) { failures.push_back(std::move(message)); }};
    Engine::Event<void(std::vector<std::string>)>::Handler m_OnChoice{
        [this](std::vector<std::string> paths) { choices.push_back(std::move(paths)); }};
};

inline std::filesystem::path WriteBytes(const std::filesystem::path& path,
                                        const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The lines of a text file; none when it is absent.
inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace PickerTests
