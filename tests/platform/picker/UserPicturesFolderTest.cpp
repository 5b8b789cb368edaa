/*
 * Checks how the pictures folder is worked out from environment variables and a user-dirs.dirs
 * file, one table row for each rule. A row's files are written to a fresh scratch folder, Find is
 * given a lookup over the row's own variables instead of the process environment, and the result
 * is compared with the expected path.
 */
#include "platform/picker/UserPicturesFolder.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

using Platform::UserPicturesFolder;

namespace {

// `@` in a variable, a file name or an expected path stands for the case's
// scratch folder, so the cases can name real files.
struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> files; // relative path -> text
    std::string expected;
};

// With the root /tmp/s, "@/home" becomes "/tmp/s/home"; text without the sign comes back
// unchanged. Variable values and the expected path pass through here, while file names are simply
// relative to the scratch folder.
std::string Expand(const std::string& text, const std::filesystem::path& root) {
    std::string out;
    for (char c : text)
        out += c == '@' ? root.string() : std::string(1, c);
    return out;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PicturesFolderRules : public testing::TestWithParam<Case> {};

TEST_P(PicturesFolderRules, FindsTheFolder) {
    const Case& c = GetParam();
    TestSupport::ScratchFolder scratch("brindle-xdg");
    for (const auto& [path, text] : c.files)
        scratch.Write(path, text);
    const auto found = UserPicturesFolder::Find([&](std::string_view name) {
        auto it = c.environment.find(std::string(name));
        return it == c.environment.end() ? std::string{} : Expand(it->second, scratch.Path());
    });
    EXPECT_EQ(found, std::filesystem::path(Expand(c.expected, scratch.Path())));
}

// The folder is called Bilder so that it differs from the fallback, Pictures: the result shows
// whether the file was read.
const char* const kDirs = "# written by xdg-user-dirs-update\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

// In LaterLineWinsAndCommentsAreSkipped the first line is a comment, "/first" is replaced by the
// later "$HOME/second" despite the spaces around it, and XDG_PICTURES_DIRS is a different key that
// merely starts the same. In RelativeValuesAreIgnored the variable, the config folder and the
// value "photos" are all relative, so each is passed over and HOME's Pictures remains. Without
// HOME there is nothing to build on and the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PicturesFolderRules,
    testing::Values(
        Case{"VariableWins",
             {{"XDG_PICTURES_DIR", "/srv/photos"}, {"HOME", "@/home"}},
             {{"home/.config/user-dirs.dirs", kDirs}},
             "/srv/photos"},
        Case{"ConfigHomeFile",
             {{"XDG_CONFIG_HOME", "@/cfg"}, {"HOME", "/home/ann"}},
             {{"cfg/user-dirs.dirs", kDirs}},
             "/home/ann/Bilder"},
        Case{"DotConfigFileWithAbsolutePath",
             {{"HOME", "@/home"}},
             {{"home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/data/my \\\"best\\\"\"\n"}},
             "/data/my \"best\""},
        Case{"LaterLineWinsAndCommentsAreSkipped",
             {{"HOME", "@/home"}},
             {{"home/.config/user-dirs.dirs", "#XDG_PICTURES_DIR=\"/commented\"\n"
                                              "XDG_PICTURES_DIR=\"/first\"\r\n"
                                              "  XDG_PICTURES_DIR = \"$HOME/second\"\n"
                                              "XDG_PICTURES_DIRS=\"/other-key\"\n"}},
             "@/home/second"},
        Case{"FileWithoutTheLine",
             {{"HOME", "@/home"}},
             {{"home/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n"}},
             "@/home/Pictures"},
        Case{"NoFile", {{"HOME", "/home/ann"}}, {}, "/home/ann/Pictures"},
        Case{"RelativeValuesAreIgnored",
             {{"XDG_PICTURES_DIR", "Pictures"}, {"XDG_CONFIG_HOME", "cfg"}, {"HOME", "@/home"}},
             {{"cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"/from-relative-config\"\n"},
              {"home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"photos\"\n"}},
             "@/home/Pictures"},
        Case{"NoHome", {}, {}, ""},
        Case{
            "NoHomeToExpand", {{"XDG_CONFIG_HOME", "@/cfg"}}, {{"cfg/user-dirs.dirs", kDirs}}, ""}),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

} // namespace
