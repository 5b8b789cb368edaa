#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace BrindleTool {

// `ar-recognise --marker NAME=PICTURE ... [--markers-dir DIR] FRAME...` builds a
// marker database from pictures (a folder's pictures are named by file stem)
// and prints, for every frame picture, one JSON line:
//     {"frame":"f.jpg","found":[{"name":"3","corners":[[x,y],[x,y],[x,y],[x,y]]}],"ms":12.3}
// with the corners (top-left, top-right, bottom-right, bottom-left of the
// marker) in frame pixels and the detection time of that frame. Each frame is
// searched on its own: nothing is followed from one frame to the next.
class ArRecogniseCommand {
public:
    // `arguments` follow "ar-recognise". Returns the exit status: 0 done, 1 a
    // picture that could not be read or used (with a message on `errors`), 2
    // a call that does not fit the usage.
    static int Run(const std::vector<std::string>& arguments, std::ostream& output,
                   std::ostream& errors);

    static constexpr const char* kUsage =
        "       brindle-tool ar-recognise --marker NAME=PICTURE ... [--markers-dir DIR] FRAME...\n"
        "  Finds the marker pictures in each frame picture and prints one JSON line a frame:\n"
        "    "
        "{\"frame\":\"f.jpg\",\"found\":[{\"name\":\"3\",\"corners\":[[x,y],...]}],\"ms\":12.3}\n";
};

} // namespace BrindleTool
