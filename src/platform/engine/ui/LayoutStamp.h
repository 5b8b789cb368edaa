#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {
class GameObject;
}

namespace Engine::UI {

class Canvas;

// What a canvas's layout read when it last ran: per object of the tree (in
// depth-first order, nested canvases included) its identity, child count and
// a fingerprint of its active flag, rectangle values, last placed rectangle,
// layout components and graphics' hints; and for the canvas the screen,
// scaling settings and fonts. The layout writes nothing else and reads
// nothing else, so while a canvas still matches its stamp a pass would place
// every object where it is. Fields written directly (code, the driver, the
// scene loader, Instantiate) are therefore seen without any of them telling.
class LayoutStamp {
public:
    // Records the canvas as it stands.
    void Take(const Canvas& canvas);
    // The canvas reads as it did when the stamp was taken. Stops at the first
    // difference and allocates nothing.
    bool Matches(const Canvas& canvas) const;

private:
    struct Node {
        const GameObject* object;
        std::size_t children;
        std::uint64_t key;
        bool operator==(const Node&) const = default;
    };

    static std::uint64_t CanvasKey(const Canvas& canvas);
    static Node NodeOf(const GameObject& object);

    std::uint64_t m_Canvas{0};
    std::vector<Node> m_Nodes;
};

} // namespace Engine::UI
