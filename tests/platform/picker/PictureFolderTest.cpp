#include "platform/picker/PictureFolder.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

using Platform::PictureFolder;

namespace {

class PictureFolderListing : public testing::Test {
protected:
    // A file whose modification time is `age` seconds before a fixed moment.
    void Add(const std::string& name, int age) {
        const auto file = folder.Write(name, "bytes");
        std::filesystem::last_write_time(file, m_Now - std::chrono::seconds(age));
    }
    std::vector<std::string> Names(const std::vector<std::string>& paths) const {
        std::vector<std::string> names;
        for (const auto& path : paths) {
            EXPECT_EQ(std::filesystem::path(path).parent_path(), folder.Path()) << path;
            names.push_back(std::filesystem::path(path).filename().string());
        }
        return names;
    }

    TestSupport::ScratchFolder folder{"brindle-pictures"};

private:
    std::filesystem::file_time_type m_Now{std::filesystem::file_time_type::clock::now()};
};

TEST_F(PictureFolderListing, OffersPhotosNewestFirstThenByName) {
    Add("old.png", 300);
    Add("b.jpg", 10);
    Add("c.jpeg", 60);
    Add("a.PNG", 60);
    Add("Holiday.JpG", 120);
    EXPECT_EQ(Names(PictureFolder::List(folder.Path())),
              (std::vector<std::string>{"b.jpg", "a.PNG", "c.jpeg", "Holiday.JpG", "old.png"}));
}

TEST_F(PictureFolderListing, LeavesOutOtherFilesFoldersHiddenFilesAndSubFolders) {
    Add("photo.jpg", 0);
    Add("notes.txt", 0);
    Add("photo.jpg.txt", 0);
    Add("photo.gif", 0);
    Add("jpg", 0);
    Add(".png", 0);
    Add(".hidden.png", 0);
    Add("inner/deep.png", 0);
    std::filesystem::create_directories(folder.Path() / "album.png");
    EXPECT_EQ(Names(PictureFolder::List(folder.Path())), (std::vector<std::string>{"photo.jpg"}));
}

TEST_F(PictureFolderListing, KeepsTheNewestUpToTheLimit) {
    for (int i = 0; i < 6; ++i)
        Add("p" + std::to_string(i) + ".png", i * 10);
    EXPECT_EQ(Names(PictureFolder::List(folder.Path(), 3)),
              (std::vector<std::string>{"p0.png", "p1.png", "p2.png"}));
}

TEST_F(PictureFolderListing, AnAbsentFolderOrAFileGivesNone) {
    EXPECT_TRUE(PictureFolder::List(folder.Path() / "missing").empty());
    EXPECT_TRUE(PictureFolder::List(folder.Write("file.png", "x")).empty());
    EXPECT_TRUE(PictureFolder::List({}).empty());
}

} // namespace
