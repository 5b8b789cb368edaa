#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class GameObject;
class Runtime;

// Builds the object trees of a scene file, staged (no hooks run), for the
// runtime to place. The file is one JSON object:
//
//   {"objects": [
//     {"name": "Canvas", "active": true, "layer": 5, "dontDestroyOnLoad": false,
//      "components": [
//        {"type": "RectTransform", "fields": {"anchorMin": [0, 0]}},
//        {"type": "Canvas", "fields": {"sortingOrder": 2}}],
//      "children": [ ... ]}]}
//
// "Transform" and "RectTransform" entries set the object's own placement.
// Reference fields name their target: an object by path ("/Canvas/Panel"), a
// component by the path of its object (the first component of the field's
// type) or by {"object": path, "component": "Image"}, an asset by its path
// under the resources folder. Object paths look in the scene being built
// first, then among the objects that survive scene changes. A broken file is
// refused whole, with the JSON pointer of the first fault.
class SceneLoader {
public:
    static bool Build(Runtime& runtime, const std::string& text, const std::string& file,
                      std::vector<std::unique_ptr<GameObject>>& roots, std::string& error);
};

} // namespace Engine
