#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace BrindleTool {

// Runs back-end operations named by text lines, for people checking a deployed
// back end: one operation a line, by its RestManager name with its arguments
// quoted as in driver scripts (`GetAccessToken alice "pass word"`,
// `GetProduct 3`, `PostStory 3 "caption" path/to/picture.jpg`). Each answer is
// handed to the output as one JSON line:
//     {"op":NAME,"ok":true,"result":...}
//     {"op":NAME,"ok":false,"error":{"Raw","Code","Error","Description","Headers","Response"}}
// Records print with their member names as keys; token values never print.
// The living RestManager carries the calls (the story upload runs on it).
class ApiOperationRunner {
public:
    using Output = std::function<void(const std::string& line)>;
    enum class Start {
        Started, // the operation runs; its line comes when it calls back
        Skipped, // a blank or comment line
        Refused, // unknown operation or unfitting arguments; its error line is out
    };

    explicit ApiOperationRunner(Output output);

    Start Run(std::string_view line);
    // True from a start until the operation's line has been written.
    bool Busy() const;

    // Shared with the callbacks in flight, which may outlive the runner.
    struct State;

private:
    std::shared_ptr<State> m_State;
};

} // namespace BrindleTool
