#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace Engine {
class Component;
class GameObject;
} // namespace Engine

namespace Engine::UI {

class Canvas;

// What a canvas's layout read when it last ran: per object of the tree (in
// depth-first order, nested canvases included) its identity, child count,
// components and a fingerprint of its active flag, rectangle values, last
// placed size, layout components and graphics' hints; and for the canvas the
// screen, scaling settings and fonts. The layout writes nothing else and
// reads nothing else, so while a canvas still matches its stamp a pass would
// place every object where it is. Fields written directly (code, the driver,
// the scene loader, Instantiate) are therefore seen without any of them
// telling. Below an object that is not ActiveSelf nothing is recorded: an
// inactive subtree takes no part in layout (the pass does not place it), and
// its own flag is part of its shape, so activating it reads as a change and
// the next pass lays it out.
//
// An object's anchored position is kept apart from the rest: no size or hint
// depends on a position, so when positions alone changed (a scrolled list's
// content) the rectangles below a moved object only shift with it, and the
// canvas can follow the move without a pass (see Compare).
class LayoutStamp {
public:
    enum class Difference {
        None,
        // Only anchored positions of objects that the pass places by their
        // own values changed; Moved() names them, outermost first.
        Moved,
        // Anything else: a pass must run.
        Reshaped,
    };

    // Records the canvas as it stands.
    void Take(const Canvas& canvas);
    // Compares the canvas with the stamp. Walks the whole tree when it finds
    // only moves, stops at the first other difference, and allocates nothing
    // once the list of moves has grown to its need.
    Difference Compare(const Canvas& canvas);
    // The objects a Compare found Moved, in tree order; valid until the
    // tree changes.
    const std::vector<GameObject*>& Moved() const { return m_Moved; }
    // Records the present positions of the moved objects, once the canvas has
    // moved what lies below them.
    void AcceptMoves();

private:
    struct ComponentEntry {
        const Component* component;
        const std::type_info* type;
        std::uint32_t kinds;
    };
    // What a change of an object's anchored position means to the canvas.
    enum class Role : std::uint8_t {
        // Placed from its own values: the move shifts its subtree.
        Follows,
        // Not placed by this canvas from its values (the canvas itself, an
        // object of a nested canvas): the move changes nothing here.
        Ignored,
        // Placed by a parent's layout group or its aspect fitter, which the
        // pass would undo: a pass must run.
        Driven,
    };
    struct Node {
        const GameObject* object;
        std::uint32_t children;
        std::uint32_t firstComponent;
        std::uint32_t componentCount;
        Role role;
        std::uint64_t shape;
        std::uint64_t position;
    };

    static std::uint64_t CanvasKey(const Canvas& canvas);
    static std::uint32_t KindsOf(const Component& component);
    static std::uint64_t ShapeOf(const GameObject& object, const ComponentEntry* entries,
                                 std::size_t count);
    static std::uint64_t PositionOf(const ComponentEntry* entries, std::size_t count);
    void Record(const GameObject& object, const Canvas& canvas, bool parentDrives, bool nested);
    // Compares object and its subtree from node `next` on; false at the
    // first difference that is not a move.
    bool Same(GameObject& object, std::size_t& next);
    bool SameComponents(const GameObject& object, const Node& node) const;

    std::uint64_t m_Canvas{0};
    std::vector<Node> m_Nodes;
    std::vector<ComponentEntry> m_Components;
    std::vector<GameObject*> m_Moved;
    std::vector<std::size_t> m_MovedNodes;
};

} // namespace Engine::UI
