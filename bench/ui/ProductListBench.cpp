// Frames of a scroll list of 1,000 product cards of 36 objects each, built as
// the products panel builds its cards: a cover in a frame with an aspect
// fitter, a discount pill sized by its text, a name, a primary button with an
// icon and a label, and a row of four action buttons (veil, icon, label).
// Frames while idle, while a finger drags the list and while the wheel turns,
// without and with the draw list built, and without and with ScrollCulling
// (each card's widgets then sit under one face child that the culling turns
// off while the card is far out of view).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/render/NullRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/ScrollCulling.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Serves as both minimum and preferred height of a card, and the offsets in AddCard are chosen to
// fit it.
constexpr float kCardHeight = 592;

// The values Box copies into a RectTransform. An empty {} means a 100 x 100 box at the parent's
// top left, used as a placeholder where the parent's layout group sets the final place. `size`
// becomes sizeDelta, so between spread anchors it is a difference: -80 trims the parent's width by
// 80.
struct Placement {
    glm::vec2 anchorMin{0, 1};
    glm::vec2 anchorMax{0, 1};
    glm::vec2 pivot{0, 1};
    glm::vec2 position{0, 0};
    glm::vec2 size{100, 100};
};

// Owns a runtime with the whole list in it and hands out the parts that the benchmarks drive. The
// scene is complete and has been stepped once the constructor returns.
class ProductList {
public:
    ProductList(int cards, bool draw, bool culled = false) : m_Culled(culled) {
        m_Runtime.GetLog().ClearSinks();
        m_Runtime.Services().Set(std::make_unique<ScreenSize>());
        // Without `draw` no renderer is installed, which leaves the draw list out of the frame.
        if (draw)
            RendererStage::Install(m_Runtime.Services(),
                                   std::make_unique<NullRenderer>(1080, 1920));
        m_Runtime.CreateGameObject("EventSystem").AddComponent<EventSystem>();
        GameObject& root = m_Runtime.CreateGameObject("Canvas");
        root.UseRectTransform();
        m_Canvas = root.AddComponent<Canvas>();
        GameObject& content = BuildScroll(root);
        for (int i = 0; i < cards; ++i)
            AddCard(content, i);
        // Runs the first frames here so that the initial layout of all the cards falls outside the
        // timing and the node count.
        m_Runtime.StepFrames(3);
    }

    Runtime& GetRuntime() { return m_Runtime; }
    Canvas& GetCanvas() { return *m_Canvas; }
    ScrollRect& Scroll() { return *m_Scroll; }

private:
    // UseRectTransform comes before the fields are set, because they belong to the RectTransform
    // it returns. The runtime creates the object, and callers get only a reference.
    GameObject& Box(GameObject& parent, const std::string& name, const Placement& p) {
        GameObject& object = m_Runtime.CreateGameObject(name, &parent);
        RectTransform& rt = object.UseRectTransform();
        rt.anchorMin = p.anchorMin;
        rt.anchorMax = p.anchorMax;
        rt.pivot = p.pivot;
        rt.anchoredPosition = p.position;
        rt.sizeDelta = p.size;
        return object;
    }

    // Anchors on the parent's opposite corners with no size difference: the box fills its parent
    // and follows its size.
    static Placement Stretch() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

    // Nests Scroll, Viewport and Content, and returns Content for the cards to go into. Being 200
    // shorter and moved 100 down, the view leaves a strip of 200 free at the top and still reaches
    // the bottom edge.
    GameObject& BuildScroll(GameObject& root) {
        GameObject& view =
            Box(root, "Scroll", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -100}, {0, -200}});
        m_Scroll = view.AddComponent<ScrollRect>();
        if (m_Culled)
            view.AddComponent<ScrollCulling>();
        GameObject& viewport = Box(view, "Viewport", Stretch());
        viewport.AddComponent<RectMask2D>();
        viewport.AddComponent<Image>();
        GameObject& content = Box(viewport, "Content", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}});
        auto* list = content.AddComponent<VerticalLayoutGroup>();
        list->padding = {56, 56, 40, 40};
        list->spacing = 32;
        list->childControlWidth = true;
        list->childControlHeight = true;
        list->childForceExpandHeight = false;
        // Content is given no height of its own; the fitter takes it from the layout group. For
        // 1,000 cards that is 1,000 x 592 + 999 x 32 = 623,968 units, plus padding.
        content.AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        // These downcasts rely on Box having called UseRectTransform on both objects.
        m_Scroll->content = &static_cast<RectTransform&>(content.GetTransform());
        m_Scroll->viewport = &static_cast<RectTransform&>(viewport.GetTransform());
        m_Scroll->horizontal = false;
        return content;
    }

    Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size,
                const Placement& p) {
        Text* label = Box(parent, name, p).AddComponent<Text>();
        label->text = text;
        label->fontSize = size;
        return *label;
    }

    // An icon drawn as data: a plate and two strokes.
    void Icon(GameObject& parent, const Placement& p) {
        GameObject& icon = Box(parent, "Icon", p);
        Box(icon, "Plate", Stretch()).AddComponent<Image>();
        Box(icon, "Stroke", {{0.2f, 0.4f}, {0.8f, 0.6f}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
            .AddComponent<Image>();
    }

    // Makes six objects: the button, an icon of three, the label and the veil. The veil is created
    // last, after the icon and the label, and it is the button's target graphic in place of the
    // button's own image.
    void ActionButton(GameObject& row, const std::string& name) {
        GameObject& button = Box(row, name, {});
        button.AddComponent<Image>()->color = {0.24f, 0.29f, 0.85f, 0.12f};
        Icon(button, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -16}, {64, 64}});
        Label(button, "Label", name, 28, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 12}, {-16, 40}});
        GameObject& veil = Box(button, "Veil", Stretch());
        veil.AddComponent<Image>()->color = {1, 1, 1, 0.62f};
        button.AddComponent<Button>()->targetGraphic = veil.GetComponent<Image>();
    }

    // The four action buttons give 24 of a card's 36 objects and the parts above them the other
    // 12; with culling the Face makes it 37.
    void AddCard(GameObject& content, int index) {
        GameObject& item = Box(content, "Card" + std::to_string(index), {});
        auto* element = item.AddComponent<LayoutElement>();
        element->minHeight = kCardHeight;
        element->preferredHeight = kCardHeight;
        // The list measures the outer item, which carries the LayoutElement. Keeping the widgets
        // one level down lets them be switched off while the item holds its 592 units, so the
        // cards below do not move. Without culling the item itself is the card.
        GameObject& card = m_Culled ? Box(item, "Face", Stretch()) : item;
        card.AddComponent<Image>();

        GameObject& frame = Box(card, "Cover", {{0, 1}, {0, 1}, {0, 1}, {40, -40}, {336, 336}});
        frame.AddComponent<Image>();
        GameObject& picture = Box(frame, "Picture", Stretch());
        picture.AddComponent<Image>();
        auto* aspect = picture.AddComponent<AspectRatioFitter>();
        aspect->aspectMode = AspectMode::EnvelopeParent;
        aspect->aspectRatio = 4.0f / 3.0f;

        // The width starts at 0 and is set by the fitter from the text and the padding.
        GameObject& pill = Box(card, "Discount", {{0, 1}, {0, 1}, {0, 1}, {60, -60}, {0, 56}});
        pill.AddComponent<Image>();
        auto* pillRow = pill.AddComponent<HorizontalLayoutGroup>();
        pillRow->padding = {20, 20, 6, 6};
        pillRow->childControlWidth = true;
        pillRow->childControlHeight = true;
        pill.AddComponent<ContentSizeFitter>()->horizontalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        // Runs from -5% on card 0 to -44% on card 39 and starts over at card 40, so the pills
        // differ in width.
        Label(pill, "Text", "-" + std::to_string(5 + index % 40) + "%", 42, {});

        // The left offset 408 is the cover's margin of 40, its width of 336 and a gap of 32.
        // Taking 448 off the width leaves another 40 free on the right.
        Label(card, "Name", "Product number " + std::to_string(index) + " of the catalogue", 52,
              {{0, 1}, {1, 1}, {0, 1}, {408, -40}, {-448, 183}});

        // Ends at 244 + 132 = 376 below the card's top, level with the cover's lower edge at 40 +
        // 336.
        GameObject& primary =
            Box(card, "GetCode", {{0, 1}, {1, 1}, {0, 1}, {408, -244}, {-448, 132}});
        primary.AddComponent<Image>();
        primary.AddComponent<Button>();
        auto* primaryRow = primary.AddComponent<HorizontalLayoutGroup>();
        primaryRow->padding = {24, 24, 24, 24};
        primaryRow->spacing = 16;
        primaryRow->childAlignment = BoxAlignment::MiddleCenter;
        // The row only places its children here, so the icon keeps its 64 and the label its 300
        // units of width.
        primaryRow->childControlWidth = false;
        primaryRow->childControlHeight = false;
        primaryRow->childForceExpandWidth = false;
        Icon(primary, {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {64, 64}});
        Label(primary, "Label", "Get the code", 42, {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 64}});

        GameObject& actions =
            Box(card, "Actions", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-80, 148}});
        auto* row = actions.AddComponent<HorizontalLayoutGroup>();
        row->spacing = 16;
        // Here the row does size its children, which is why ActionButton creates them with an
        // empty placement.
        row->childControlWidth = true;
        row->childControlHeight = true;
        for (const char* name : {"Info", "Shops", "Story", "Play"})
            ActionButton(actions, name);
    }

    bool m_Culled;
    // Holds the objects that m_Canvas and m_Scroll point into, so those pointers are good only as
    // long as this member.
    Runtime m_Runtime;
    Canvas* m_Canvas{nullptr};
    ScrollRect* m_Scroll{nullptr};
};

// `laidOutBefore` must be read after the setup, or the setup's layouts would be counted too. The
// difference is divided by the iterations: 500 nodes over 250 frames show as 2.
void Count(benchmark::State& state, ProductList& list, std::uint64_t laidOutBefore) {
    state.counters["cards"] = static_cast<double>(state.range(0));
    state.counters["nodes_laid_out"] =
        benchmark::Counter(static_cast<double>(list.GetCanvas().LaidOutNodes() - laidOutBefore),
                           benchmark::Counter::kAvgIterations);
}

// A whole frame of the runtime while nothing happens.
void BM_ProductListIdleFrame(benchmark::State& state) {
    // The arguments come in the order ProductListArgs sets: cards, draw, cull.
    ProductList list(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    const std::uint64_t before = list.GetCanvas().LaidOutNodes();
    for (auto _ : state)
        list.GetRuntime().Step();
    Count(state, list, before);
}

// The canvas's layout step alone in an idle frame: the check that nothing
// the layout reads has changed.
void BM_ProductListLayoutCheck(benchmark::State& state) {
    // Only two arguments here, so range(1) is the culling flag and not the draw flag; nothing is
    // drawn.
    ProductList list(static_cast<int>(state.range(0)), false, state.range(1) != 0);
    const std::uint64_t before = list.GetCanvas().LaidOutNodes();
    for (auto _ : state)
        list.GetCanvas().LateUpdate();
    Count(state, list, before);
}
BENCHMARK(BM_ProductListLayoutCheck)
    ->ArgNames({"cards", "cull"})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// A whole frame while a finger drags the list up and down.
void BM_ProductListDragFrame(benchmark::State& state) {
    ProductList list(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    Input& input = list.GetRuntime().GetInput();
    input.SetPointerPosition({540, 1500});
    input.PressButton(0);
    // Lets the runtime see the press at its starting point before the timed movement begins.
    list.GetRuntime().Step();
    const std::uint64_t before = list.GetCanvas().LaidOutNodes();
    float y = 1500;
    float step = -20;
    for (auto _ : state) {
        // The pointer passes a limit by one step and the next frame brings it back: 280 turns the
        // step to +20 and gives 300, which no longer meets the test. A changed step that left it
        // outside would flip direction every frame.
        if (y < 300 || y > 1700)
            step = -step;
        y += step;
        input.SetPointerPosition({540, y});
        list.GetRuntime().Step();
    }
    Count(state, list, before);
    // The release and its frame come after Count, so they add nothing to the figures.
    input.ReleaseButton(0);
    list.GetRuntime().Step();
}

// A whole frame while the wheel turns four notches a frame, down the list
// and, at its end, back up.
void BM_ProductListWheelFrame(benchmark::State& state) {
    ProductList list(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    Input& input = list.GetRuntime().GetInput();
    // Puts the pointer over the list before the first wheel movement.
    input.SetPointerPosition({540, 900});
    list.GetRuntime().Step();
    const std::uint64_t before = list.GetCanvas().LaidOutNodes();
    float notches = -4;
    for (auto _ : state) {
        // Position 0 is the end of the list and 1 its start. The small margins catch a value that
        // stops just short of either, and between them the direction stays as it was.
        const float position = list.Scroll().VerticalNormalizedPosition();
        if (position <= 0.001f)
            notches = 4;
        else if (position >= 0.999f)
            notches = -4;
        input.AddScroll({0, notches});
        list.GetRuntime().Step();
    }
    Count(state, list, before);
}

// 1,000 cards, without and with the draw list built each frame, without and
// with culling.
void ProductListArgs(benchmark::internal::Benchmark* b) {
    // The names and the values in Args must keep the same order, as the benchmarks read them by
    // index. The loops register four cases.
    b->ArgNames({"cards", "draw", "cull"});
    for (int cull : {0, 1})
        for (int draw : {0, 1})
            b->Args({1000, draw, cull});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ProductListIdleFrame)->Apply(ProductListArgs);
BENCHMARK(BM_ProductListDragFrame)->Apply(ProductListArgs);
BENCHMARK(BM_ProductListWheelFrame)->Apply(ProductListArgs);

} // namespace
