#pragma once

// The screen rectangles of a tree of UI objects by path, for comparing where
// objects were placed (say, after a scroll against after a forced pass).

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/engine/GameObject.h"
#include "support/UiRig.h"

namespace TestSupport {

class PlacedRects {
public:
    using Rects = std::map<std::string, std::tuple<float, float, float, float>>;

    // Every object below and with `root`; with activeOnly, none below an
    // object that is not active itself.
    static Rects Of(Engine::GameObject& root, bool activeOnly = false) {
        Rects rects;
        std::function<void(Engine::GameObject&)> walk = [&](Engine::GameObject& o) {
            if (activeOnly && !o.ActiveSelf())
                return;
            const auto& r = UiRig::Rect(o).screenRect;
            rects[o.Path()] = {r.x, r.y, r.width, r.height};
            for (const auto& child : o.Children())
                walk(*child);
        };
        walk(root);
        return rects;
    }

    // The same objects at the same places, to a thousandth of a unit.
    static bool Near(const Rects& a, const Rects& b) {
        if (a.size() != b.size())
            return false;
        for (const auto& [path, rect] : a) {
            auto it = b.find(path);
            if (it == b.end())
                return false;
            const auto& [x, y, w, h] = rect;
            const auto& [bx, by, bw, bh] = it->second;
            if (std::abs(x - bx) > 1e-3f || std::abs(y - by) > 1e-3f || std::abs(w - bw) > 1e-3f ||
                std::abs(h - bh) > 1e-3f)
                return false;
        }
        return true;
    }
};

} // namespace TestSupport
