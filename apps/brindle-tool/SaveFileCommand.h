#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace BrindleTool {

// `save-file dump FILE` prints the minigame's player record in a save file as
// one JSON line:
//     {"score":0,"highScore":12,"cash":40.5,"unlockedSkinItems":[1,3],"selectedSkinID":3,"soundSetting":true}
// `save-file write FILE JSON` writes one from such an object (fields left out
// keep a new record's values; an unknown field or a value of the wrong type
// is refused). Both write the file as the game does and read it as it does.
class SaveFileCommand {
public:
    // `arguments` follow "save-file". Returns the exit status: 0 done, 1 a
    // file or JSON that could not be used (with a message on `errors`), 2 a
    // call that does not fit the usage.
    static int Run(const std::vector<std::string>& arguments, std::ostream& output,
                   std::ostream& errors);

    static constexpr const char* kUsage =
        "       brindle-tool save-file dump FILE\n"
        "       brindle-tool save-file write FILE JSON\n"
        "  Prints the minigame's save file as JSON, or writes one from JSON like\n"
        "    {\"score\":0,\"highScore\":12,\"cash\":40.5,\"unlockedSkinItems\":[1,3],\n"
        "     \"selectedSkinID\":3,\"soundSetting\":true}\n";
};

} // namespace BrindleTool
