/*
 * Answers a pick in two steps: the calls only record a request, and the next Poll() carries it
 * out. Without a preset file, the first poll offers the list, Choose records the answer, and a
 * later poll decodes it. There is one slot for requests, so the latest call wins.
 */
#include "platform/picker/FileGalleryPicker.h"

#include <utility>

#include "platform/picker/ChosenPicture.h"
#include "platform/picker/UserPicturesFolder.h"

namespace Platform {

FileGalleryPicker::FileGalleryPicker(Options options, Engine::Log* log)
    : m_Options(std::move(options)), m_Log(log) {}

bool FileGalleryPicker::HasUserAuthorizedPermission(std::string_view) const {
    return true;
}

void FileGalleryPicker::RequestUserPermission(std::string_view permission) {
    m_Requested.emplace_back(permission);
}

void FileGalleryPicker::PickImage() {
    if (m_Options.pickFile.empty())
        m_Pending = Request{Request::Kind::List, {}};
    else
        m_Pending = Request{Request::Kind::Decode, m_Options.pickFile.string()};
}

void FileGalleryPicker::Choose(const std::string& path) {
    m_Pending = Request{Request::Kind::Decode, path};
}

void FileGalleryPicker::CancelChoice() {
    m_Pending.reset();
}

void FileGalleryPicker::Poll() {
    if (!m_Pending)
        return;
    // The request is taken out and the slot emptied before any handler runs. A handler that calls
    // Choose or PickImage thus fills the slot for the next poll; a reset afterwards would erase
    // its request.
    Request request = std::move(*m_Pending);
    m_Pending.reset();
    if (request.kind == Request::Kind::List)
        ChoiceNeeded(PictureFolder::List(m_Options.picturesFolder, m_Options.maxListed));
    else
        Deliver(request.path);
}

bool FileGalleryPicker::WaitForActivity(double) {
    // Returns at once without sleeping, since only calls on this object create work.
    return m_Pending.has_value();
}

void FileGalleryPicker::Deliver(const std::string& path) {
    ChosenPicture::Deliver(*this, path, {m_Options.maxPreviewSide, m_Options.maxFileBytes}, m_Log);
}

std::filesystem::path FileGalleryPicker::DefaultPicturesFolder() {
    return UserPicturesFolder::Find();
}

} // namespace Platform
