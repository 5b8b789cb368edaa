#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A driver target: either `/root/child/name` (an object by its path from a
// scene root) or `Type.field[i].other` (a component or static field, going on
// into list elements, map values and referenced objects).
struct TargetPath {
    struct Segment {
        std::string name;
        // Each `[...]`: a list index or a map key, as written.
        std::vector<std::string> indexes;
    };

    bool isObjectPath{false};
    std::vector<std::string> objectNames; // for `/a/b/c`
    std::vector<Segment> segments;        // for `Type.field[i].other`
    std::string text;                     // as written, for messages

    static std::optional<TargetPath> Parse(std::string_view text, std::string* error);
};

} // namespace Platform
