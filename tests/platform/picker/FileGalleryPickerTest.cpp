/*
 * Drives the gallery picker through a running frame loop and checks which events it raises, when
 * and how often. The fixture installs a picker as a runtime service and subscribes handlers that
 * store each event in Received. A request such as PickImage only records what is wanted; stepping
 * the runtime polls the picker, which then raises a picture, a failure or a list of choices. Tests
 * therefore request first, step second and read Received last, with pictures written to a scratch
 * folder.
 */
#include "platform/picker/FileGalleryPicker.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RuntimeRig.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

using Platform::FileGalleryPicker;
using Platform::GalleryPicker;
using TestSupport::TestPictures;

namespace {

// Everything the picker raised, in order.
struct Received {
    struct Picked {
        std::shared_ptr<Engine::Texture2D> texture;
        std::string path;
    };
    std::vector<Picked> picked;
    std::vector<std::string> failures;
    std::vector<std::vector<std::string>> choices;

    // The sum over all three kinds lets a test notice an answer without knowing which kind it will
    // be.
    std::size_t Count() const { return picked.size() + failures.size() + choices.size(); }
};

// A runtime with the picker registered as the app registers it, so it is
// polled by the frame loop and by nothing else.
class PickerTest : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    // The service registry takes ownership, so the returned reference is borrowed. Installing
    // again replaces the picker and leaves references to the earlier one dangling. The handlers
    // are subscribed before any request can be made, so no event is missed.
    GalleryPicker& Install(FileGalleryPicker::Options options) {
        auto* picker = runtime.Services().Set<GalleryPicker>(
            std::make_unique<FileGalleryPicker>(std::move(options), &runtime.GetLog()));
        picker->ImagePicked += m_OnPicked;
        picker->PickFailed += m_OnFailed;
        picker->ChoiceNeeded += m_OnChoice;
        return *picker;
    }
    // Sets the pictures folder as well as the file, so a test can show that a given file takes
    // precedence and no choice is asked for.
    GalleryPicker& InstallPickFile(const std::filesystem::path& file) {
        FileGalleryPicker::Options options;
        options.pickFile = file;
        options.picturesFolder = folder.Path();
        return Install(std::move(options));
    }
    std::filesystem::path WriteBytes(const std::string& name,
                                     const std::vector<std::uint8_t>& bytes) {
        const auto path = folder.Path() / name;
        // The stream is a temporary, so it is flushed and closed when this statement ends, before
        // the path is handed to a picker.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Makes a request and checks that the next frame's poll answers it, not
    // the call itself.
    void RequestThenStep(const std::function<void()>& request) {
        // Counting before and after, rather than expecting fixed totals, lets one test make
        // several requests in a row. No earlier request should be pending, or its answer would be
        // counted here.
        const std::size_t before = received.Count();
        request();
        EXPECT_EQ(received.Count(), before) << "raised inside the call, not from the poll";
        runtime.Step();
        EXPECT_GT(received.Count(), before) << "not answered by the next poll";
    }

    TestSupport::ScratchFolder folder{"brindle-picker"};
    Received received;

private:
    // The handlers are members so that the same objects can be subscribed to each picker a test
    // installs; all of them append to the same record.
    Engine::Event<void(std::shared_ptr<Engine::Texture2D>, std::string)>::Handler m_OnPicked{
        [this](std::shared_ptr<Engine::Texture2D> texture, std::string path) {
            received.picked.push_back({std::move(texture), std::move(path)});
        }};
    Engine::Event<void(std::string)>::Handler m_OnFailed{
        [this](std::string message) { received.failures.push_back(std::move(message)); }};
    Engine::Event<void(std::vector<std::string>)>::Handler m_OnChoice{
        [this](std::vector<std::string> paths) { received.choices.push_back(std::move(paths)); }};
};

TEST_F(PickerTest, PickFileDeliversTheDecodedPictureAndTheUnchangedPathOnTheNextPoll) {
    const auto file = WriteBytes("shelf photo.png", TestPictures::QuadrantsPng(40, 30));
    GalleryPicker& picker = InstallPickFile(file);

    RequestThenStep([&] { picker.PickImage(); });

    ASSERT_EQ(received.picked.size(), 1u);
    EXPECT_TRUE(received.failures.empty());
    EXPECT_TRUE(received.choices.empty()) << "a given file is picked without asking";
    const Received::Picked& picked = received.picked[0];
    EXPECT_EQ(picked.path, file.string());
    ASSERT_TRUE(picked.texture);
    EXPECT_EQ(picked.texture->Width(), 40);
    EXPECT_EQ(picked.texture->Height(), 30);
    // The two opposite corners have different colours, so a picture flipped or mirrored while
    // decoding would fail here.
    EXPECT_EQ(picked.texture->GetPixel(0, 0), glm::u8vec4(255, 0, 0, 255)) << "top row first";
    EXPECT_EQ(picked.texture->GetPixel(39, 29), glm::u8vec4(0, 255, 255, 255));
    EXPECT_TRUE(log->Contains(file.string()));

    // Further frames without a request must not repeat the event.
    runtime.StepFrames(3);
    EXPECT_EQ(received.picked.size(), 1u) << "one pick, one notification";
    picker.PickImage();
    runtime.Step();
    EXPECT_EQ(received.picked.size(), 2u) << "each pick takes the file again";
}

// The content decides: a JPEG named .png is a picture, a text named .jpg is not.
TEST_F(PickerTest, SniffsTheBytesNotTheName) {
    const auto file = WriteBytes("actually-a-jpeg.png", TestPictures::QuadrantsJpeg(64, 32));
    InstallPickFile(file).PickImage();
    runtime.Step();
    ASSERT_EQ(received.picked.size(), 1u);
    EXPECT_EQ(received.picked[0].texture->Width(), 64);
    EXPECT_EQ(received.picked[0].texture->Height(), 32);
}

// The kind chooses what is placed at the path before the pick; kind 2 matches none of the branches
// in the test, so the file stays missing.
struct Unusable {
    const char* name;
    const char* file;    // the name of the file picked
    int kind;            // what is written there: 0 text, 1 truncated PNG, 2 nothing, 3 a folder
    const char* message; // the expected user-facing message
};

void PrintTo(const Unusable& c, std::ostream* out) {
    *out << c.name;
}

// Adds parameters through WithParamInterface because the fixture already has GoogleTest's Test as
// a base, and TestWithParam would bring in a second one.
class UnusableFile : public PickerTest, public testing::WithParamInterface<Unusable> {};

TEST_P(UnusableFile, FailsWithTheFileNameOnlyAndPicksNothing) {
    const Unusable& c = GetParam();
    const auto path = folder.Path() / c.file;
    if (c.kind == 0)
        folder.Write(c.file, "shopping list: milk, eggs\n");
    if (c.kind == 1) {
        auto png = TestPictures::QuadrantsPng(64, 64);
        // Half of the file still starts with the PNG signature, so it is recognized as a picture
        // and fails only in decoding. That leads to the "cannot be opened" message rather than "is
        // not a picture".
        png.resize(png.size() / 2);
        WriteBytes(c.file, png);
    }
    if (c.kind == 3)
        std::filesystem::create_directories(path);

    GalleryPicker& picker = InstallPickFile(path);
    RequestThenStep([&] { picker.PickImage(); });

    EXPECT_TRUE(received.picked.empty());
    ASSERT_EQ(received.failures.size(), 1u);
    EXPECT_EQ(received.failures[0], c.message);
    // The user sees just the file name, while the full path goes to the log for diagnosis.
    EXPECT_EQ(received.failures[0].find(folder.Path().string()), std::string::npos);
    EXPECT_TRUE(log->Contains(path.string())) << "the log names the full path";
    runtime.StepFrames(2);
    EXPECT_EQ(received.failures.size(), 1u);
}

// A folder gets the same message as a text file despite its .png name, and a missing file has a
// message of its own.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFile,
    testing::Values(
        Unusable{"Text", "notes.jpg", 0,
                 "\"notes.jpg\" is not a picture: choose a JPEG or PNG photo."},
        Unusable{"TruncatedPng", "cut.png", 1,
                 "\"cut.png\" cannot be opened: the picture is damaged, incomplete or too large. "
                 "Choose another photo."},
        Unusable{"Missing", "gone.png", 2, "\"gone.png\" no longer exists: choose another photo."},
        Unusable{"Folder", "album.png", 3,
                 "\"album.png\" is not a picture: choose a JPEG or PNG photo."}),
    [](const testing::TestParamInfo<Unusable>& c) { return std::string(c.param.name); });

TEST_F(PickerTest, RefusesAFileAboveTheSizeLimitBeforeReadingIt) {
    FileGalleryPicker::Options options;
    options.pickFile = WriteBytes("huge.png", TestPictures::QuadrantsPng(32, 32));
    // The picture itself is valid, but a PNG's signature and first chunk alone exceed 16 bytes, so
    // the size limit is the only thing that can refuse it.
    options.maxFileBytes = 16;
    Install(std::move(options)).PickImage();
    runtime.Step();
    EXPECT_TRUE(received.picked.empty());
    EXPECT_EQ(received.failures,
              std::vector<std::string>{"\"huge.png\" is too large: choose a smaller photo."});
}

// A 12-megapixel camera photo would hold 48 MB as a texture; the preview
// keeps the long side at 2048 and the aspect, the path stays the file's.
TEST_F(PickerTest, ALargePhotoComesBackReducedWithItsAspect) {
    const auto bytes =
        TestPictures::EncodeJpeg(3000, 4000, TestPictures::Quadrants(3000, 4000), 80);
    const auto file = WriteBytes("camera.jpg", bytes);
    InstallPickFile(file).PickImage();
    runtime.Step();
    ASSERT_EQ(received.picked.size(), 1u);
    const auto& texture = *received.picked[0].texture;
    // The scale is 2048 / 4000 = 0.512, and 3000 * 0.512 = 1536.
    EXPECT_EQ(texture.Width(), 1536);
    EXPECT_EQ(texture.Height(), 2048);
    // JPEG compression and scaling both shift colours, hence the wide tolerance. The samples lie
    // about ten pixels from the edges, far from the quadrant borders near 768 across and 1024
    // down.
    EXPECT_NEAR(texture.GetPixel(10, 10).r, 255, 40) << "red on top";
    EXPECT_NEAR(texture.GetPixel(10, 2037).b, 255, 40) << "blue below";
    EXPECT_NEAR(texture.GetPixel(1525, 2037).g, 255, 40) << "green on the right";
    EXPECT_EQ(received.picked[0].path, file.string());
    EXPECT_EQ(std::filesystem::file_size(file), bytes.size()) << "the file is not touched";
}

TEST_F(PickerTest, WithoutAFileTheAppIsAskedToChooseFromThePicturesFolder) {
    const auto now = std::filesystem::file_time_type::clock::now();
    const auto older = WriteBytes("older.png", TestPictures::QuadrantsPng(8, 8));
    // The upper-case extension checks that the folder listing ignores case.
    const auto newer = WriteBytes("newer.JPG", TestPictures::QuadrantsJpeg(16, 8));
    folder.Write("readme.txt", "not offered");
    // The times are set by hand because files written moments apart could carry equal timestamps,
    // which would leave the order undefined.
    std::filesystem::last_write_time(older, now - std::chrono::hours(2));
    std::filesystem::last_write_time(newer, now - std::chrono::hours(1));
    FileGalleryPicker::Options options;
    options.picturesFolder = folder.Path();
    GalleryPicker& picker = Install(std::move(options));

    RequestThenStep([&] { picker.PickImage(); });
    ASSERT_EQ(received.choices.size(), 1u);
    // Newest first, and the text file is left out.
    EXPECT_EQ(received.choices[0], (std::vector<std::string>{newer.string(), older.string()}));
    EXPECT_TRUE(received.picked.empty());

    // Choosing the second entry shows that the given path is used and not simply the first of the
    // list. The answer again comes from a poll, and the list is not offered a second time.
    RequestThenStep([&] { picker.Choose(received.choices[0][1]); });
    ASSERT_EQ(received.picked.size(), 1u);
    EXPECT_EQ(received.picked[0].path, older.string());
    EXPECT_EQ(received.picked[0].texture->Width(), 8);
    EXPECT_EQ(received.choices.size(), 1u);
}

TEST_F(PickerTest, AnEmptyOrAbsentFolderStillAsksWithAnEmptyList) {
    FileGalleryPicker::Options options;
    // The folder is never created. The app still gets its answer, an empty list, instead of a
    // failure or silence.
    options.picturesFolder = folder.Path() / "no such folder";
    Install(std::move(options)).PickImage();
    runtime.Step();
    ASSERT_EQ(received.choices.size(), 1u);
    EXPECT_TRUE(received.choices[0].empty());
    EXPECT_TRUE(received.failures.empty());
}

TEST_F(PickerTest, ACancelledChoiceRaisesNothing) {
    WriteBytes("photo.png", TestPictures::QuadrantsPng(8, 8));
    FileGalleryPicker::Options options;
    options.picturesFolder = folder.Path();
    GalleryPicker& picker = Install(std::move(options));
    picker.PickImage();
    runtime.Step();
    ASSERT_EQ(received.choices.size(), 1u);

    // Cancelling after the list was shown ends the request quietly: three more frames bring no
    // picture, failure or new list.
    picker.CancelChoice();
    runtime.StepFrames(3);
    EXPECT_TRUE(received.picked.empty());
    EXPECT_TRUE(received.failures.empty());
    EXPECT_EQ(received.choices.size(), 1u);

    picker.PickImage();
    // Here the request is still waiting for its poll, so cancelling has to drop it; the count
    // stays at the one list from the first request.
    picker.CancelChoice(); // closed before the list was even shown
    runtime.StepFrames(3);
    EXPECT_EQ(received.choices.size(), 1u);
}

TEST_F(PickerTest, AnUnsubscribedHandlerIsNotCalled) {
    GalleryPicker& picker =
        InstallPickFile(WriteBytes("photo.png", TestPictures::QuadrantsPng(8, 8)));
    int late = 0;
    Engine::Event<void(std::shared_ptr<Engine::Texture2D>, std::string)>::Handler gone{
        [&late](std::shared_ptr<Engine::Texture2D>, std::string) { ++late; }};
    // The handler is a local that captures a local counter, so it is removed again before the
    // picker raises anything. The fixture's own handler stays subscribed and proves that the event
    // did fire.
    picker.ImagePicked += gone;
    picker.ImagePicked -= gone;
    picker.PickImage();
    runtime.Step();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(received.picked.size(), 1u) << "the handler still subscribed is called";
}

TEST_F(PickerTest, ReplacingTheServiceStopsPollingTheOldPicker) {
    GalleryPicker& first = InstallPickFile(WriteBytes("a.png", TestPictures::QuadrantsPng(8, 8)));
    // Leaves a request pending on the first picker, so a leftover poll of it would deliver a.png
    // as a second picture. The reference must not be used after the next install.
    first.PickImage();
    // The old picker is destroyed with its request; only the new one answers.
    GalleryPicker& second = InstallPickFile(WriteBytes("b.png", TestPictures::QuadrantsPng(4, 4)));
    second.PickImage();
    runtime.Step();
    ASSERT_EQ(received.picked.size(), 1u);
    EXPECT_EQ(std::filesystem::path(received.picked[0].path).filename(), "b.png");
}

TEST_F(PickerTest, TheDesktopGrantsStorageAccessAndKeepsTheRequest) {
    // Built directly, without the runtime, a log or any options, since permissions need no
    // polling.
    auto picker = std::make_unique<FileGalleryPicker>(FileGalleryPicker::Options{});
    EXPECT_TRUE(picker->HasUserAuthorizedPermission(GalleryPicker::StoragePermission));
    picker->RequestUserPermission(GalleryPicker::StoragePermission);
    // The request is kept in a list although access is already granted, so a test can see which
    // permission the app asked for.
    EXPECT_EQ(picker->RequestedPermissions(),
              std::vector<std::string>{"android.permission.READ_EXTERNAL_STORAGE"});
    EXPECT_FALSE(picker->Busy()) << "headless frames must not wait on the picker";
}

} // namespace
