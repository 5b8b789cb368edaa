/*
 * Checks the ar-recognise command on pictures made for each test, so the expected corners are
 * known exactly. The fixture writes markers and frames to a scratch folder. One test starts the
 * built program through a shell and reads its JSON lines from a pipe, while the others call the
 * command in process with string streams. Exit status 1 stands for input that cannot be used, and
 * 2 for a call that does not fit the usage.
 */
#include "ArRecogniseCommand.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/vision/SyntheticScene.h" // tests/platform/vision
#include "support/ScratchFolder.h"

using BrindleTool::ArRecogniseCommand;
using ::testing::HasSubstr;
using VisionTests::SyntheticScene;

namespace {

// Two marker pictures in a folder, a third named on the command line, and
// frames showing one of them, none, or nothing readable.
class ArRecogniseCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Path("markers"));
        // Seeds 60 and 61 differ from the tin's 70, so the folder's markers are not the picture
        // shown in frame-tin.png.
        for (int i = 0; i < 2; ++i)
            Write("markers/box-" + std::to_string(i) + ".png",
                  SyntheticScene::Marker(static_cast<std::uint32_t>(60 + i), {400, 400}));
        tin = SyntheticScene::Marker(70, {500, 350});
        // The space and the double quotes in the name put both the shell quoting and the JSON
        // escaping to the test.
        Write("tin \"special\".jpg", tin);
        // Kept as a member because the same matrix draws the tin into the frame and later gives
        // the corners to expect.
        view = SyntheticScene::View(tin.size(), {640, 480}, {330, 250}, 320, 25, 10, 5);
        Write("frame-tin.png", SyntheticScene::Compose(SyntheticScene::Background(1), tin, view));
        Write("frame-empty.png", SyntheticScene::Background(2));
        // The file exists but holds text, so opening works and decoding fails. The temporary
        // stream closes at the end of the statement, which puts the text on disk before a command
        // reads it.
        std::ofstream(Path("frame-broken.jpg")) << "not a picture";
    }
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }
    // A failed ASSERT leaves just this helper, but as a fatal failure during SetUp it also keeps
    // the test body from running.
    void Write(const std::string& name, const cv::Mat& picture) const {
        ASSERT_TRUE(cv::imwrite(Path(name), picture)) << name;
    }
    // Empties both streams first, so that a test calling this repeatedly sees the text of the
    // latest call alone.
    int Run(const std::vector<std::string>& arguments) {
        output.str("");
        errors.str("");
        return ArRecogniseCommand::Run(arguments, output, errors);
    }

    TestSupport::ScratchFolder folder{"brindle-ar-recognise"};
    cv::Mat tin;
    cv::Matx33d view;
    std::ostringstream output;
    std::ostringstream errors;
};

// parse throws on a line that is not JSON, so stray text or a blank line between records fails the
// test. The newline that ends the text adds no extra entry.
std::vector<nlohmann::json> Lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

} // namespace

TEST_F(ArRecogniseCommandTest, TheBuiltToolPrintsALineAFrameWithTheCornersFound) {
    // popen hands the string to a shell. The single quotes keep the space and the double quotes of
    // the marker name inside one argument.
    const std::string command =
        std::string(BRINDLE_BINARY_DIR) +
        "/apps/brindle-tool/brindle-tool ar-recognise --markers-dir '" + Path("markers") +
        "' --marker 'tin \"special\"=" + Path("tin \"special\".jpg") + "' '" +
        Path("frame-tin.png") + "' '" + Path("frame-empty.png") + "'";
    // The deleter closes the pipe if an assertion returns early. On the normal path release()
    // gives the pointer up, so pclose runs once and its exit status can be checked.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string text;
    std::array<char, 4096> buffer{};
    // Reads to the end before closing, and appends by count because the buffer is not
    // null-terminated.
    for (std::size_t read; (read = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;)
        text.append(buffer.data(), read);
    EXPECT_EQ(pclose(pipe.release()), 0);

    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0]["frame"], Path("frame-tin.png"));
    ASSERT_EQ(lines[0]["found"].size(), 1u) << text;
    EXPECT_EQ(lines[0]["found"][0]["name"], "tin \"special\""); // escaped and read back whole
    // Corners are compared index by index, so their order counts as well as their place. Each
    // coordinate may be 4 pixels off.
    const auto truth = SyntheticScene::Corners(view, tin.size());
    const auto& corners = lines[0]["found"][0]["corners"];
    ASSERT_EQ(corners.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i][0].get<double>(), truth[i].x, 4.0) << "corner " << i;
        EXPECT_NEAR(corners[i][1].get<double>(), truth[i].y, 4.0) << "corner " << i;
    }
    EXPECT_GT(lines[0]["ms"].get<double>(), 0.0);
    EXPECT_EQ(lines[1]["frame"], Path("frame-empty.png"));
    // A frame without a marker still gets its line, with an empty array and not a null or a
    // left-out field.
    EXPECT_EQ(lines[1]["found"], nlohmann::json::array());
}

// The broken frame comes first, so the line for the second one shows that the run went on. The
// status is 1 even though one frame was answered.
TEST_F(ArRecogniseCommandTest, AnUnreadableFrameIsReportedAndTheOthersStillAnswered) {
    EXPECT_EQ(
        Run({"--markers-dir", Path("markers"), Path("frame-broken.jpg"), Path("frame-empty.png")}),
        1);
    EXPECT_THAT(errors.str(),
                HasSubstr("cannot read the frame picture " + Path("frame-broken.jpg")));
    const auto lines = Lines(output.str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["frame"], Path("frame-empty.png"));
}

TEST_F(ArRecogniseCommandTest, RefusesUnusableMarkersAndCallsThatDoNotFitTheUsage) {
    // An even grey has no corners or texture, so the picture reads well but gives nothing to
    // recognise it by.
    cv::imwrite(Path("plain.png"), cv::Mat(300, 300, CV_8UC1, cv::Scalar(128)));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // The first four cases fit the usage and fail on their markers with status 1. The others fail
    // on the arguments with status 2, such as a --marker value with no NAME= before the path.
    const std::vector<Case> cases = {
        {{"--marker", "a=" + Path("missing.jpg"), Path("frame-empty.png")},
         1,
         "cannot read the marker picture"},
        {{"--marker", "a=" + Path("frame-broken.jpg"), Path("frame-empty.png")},
         1,
         "cannot read the marker picture"},
        {{"--marker", "plain=" + Path("plain.png"), Path("frame-empty.png")},
         1,
         "too few distinctive features"},
        {{"--markers-dir", Path("no-such-folder"), Path("frame-empty.png")},
         1,
         "cannot read the folder"},
        {{"--marker", Path("plain.png"), Path("frame-empty.png")}, 2, "NAME=PICTURE"},
        {{"--marker"}, 2, "needs a value"},
        {{"--markers-dir", Path("markers")}, 2, "no frame pictures"},
        {{Path("frame-empty.png")}, 2, "no marker pictures"},
        {{"--track", Path("frame-empty.png")}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments), c.status) << c.message;
        EXPECT_THAT(errors.str(), HasSubstr(c.message));
        EXPECT_EQ(output.str(), "") << c.message;
    }
}
