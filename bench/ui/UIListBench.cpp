// Layout and hit testing of a scroll list of product-like cards (picture,
// title, description, button), as the products panel builds it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/UIRaycaster.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Creates a named child under the parent and hands it back twice: its rect as the return value and
// the object itself through made. That pointer is written without a check, so it must not be null.
RectTransform& Box(Runtime& runtime, GameObject& parent, const std::string& name,
                   GameObject** made) {
    GameObject& object = runtime.CreateGameObject(name, &parent);
    *made = &object;
    return object.UseRectTransform();
}

// With the anchors on opposite corners of the parent and no size added to that span, the rect
// takes the parent's full size and follows it when it changes.
void Stretch(RectTransform& rt) {
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
}

// Builds the whole list once, so that the timed loops only work on a finished tree. The raw
// pointers refer to components created through the runtime member and are good only as long as
// this object lives. The titles stand in card order, which lets a benchmark change one known card.
struct CardList {
    Runtime runtime;
    Canvas* canvas{nullptr};
    ScrollRect* scroll{nullptr};
    std::vector<Text*> titles;

    explicit CardList(int cards) {
        runtime.GetLog().ClearSinks();
        runtime.Services().Set(std::make_unique<ScreenSize>());
        runtime.CreateGameObject("EventSystem").AddComponent<EventSystem>();
        GameObject& root = runtime.CreateGameObject("Canvas");
        root.UseRectTransform();
        canvas = root.AddComponent<Canvas>();

        GameObject* view = nullptr;
        Stretch(Box(runtime, root, "Scroll", &view));
        scroll = view->AddComponent<ScrollRect>();
        GameObject* viewport = nullptr;
        RectTransform& viewportRect = Box(runtime, *view, "Viewport", &viewport);
        Stretch(viewportRect);
        viewport->AddComponent<RectMask2D>();
        viewport->AddComponent<Image>();
        GameObject* content = nullptr;
        RectTransform& contentRect = Box(runtime, *viewport, "Content", &content);
        // Anchors and pivot sit on the top edge, so the height that the fitter sets grows
        // downwards and the first card stays at the top.
        contentRect.anchorMin = {0, 1};
        contentRect.anchorMax = {1, 1};
        contentRect.pivot = {0.5f, 1};
        contentRect.sizeDelta = {0, 0};
        auto* list = content->AddComponent<VerticalLayoutGroup>();
        list->spacing = 24;
        // The group sets the card heights from their preferred 420 and does not stretch them to
        // fill spare room. With the spacing of 24, 500 cards need 500 * 420 + 499 * 24 = 221976
        // units, before any padding.
        list->childControlHeight = true;
        list->childControlWidth = true;
        list->childForceExpandHeight = false;
        content->AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        scroll->content = &contentRect;
        scroll->viewport = &viewportRect;
        scroll->horizontal = false;

        for (int i = 0; i < cards; ++i)
            AddCard(*content, i);
        // These frames run before the constructor returns, so the first updates of the new
        // components stay out of the timed loops.
        runtime.StepFrames(2);
    }

    // The card's own size comes from the list's layout group, while its parts are placed by anchor
    // fractions of the card. At a height of 420 the title gets the top 30% (126), the description
    // the 45% below it (189) and the button the lowest 22% (92.4). The picture ends at 40% of the
    // width and the texts start at 42%, which leaves a small gap.
    void AddCard(GameObject& content, int index) {
        GameObject* card = nullptr;
        Box(runtime, content, "Card" + std::to_string(index), &card);
        card->AddComponent<Image>();
        card->AddComponent<LayoutElement>()->preferredHeight = 420;
        GameObject* picture = nullptr;
        RectTransform& pictureRect = Box(runtime, *card, "Picture", &picture);
        pictureRect.anchorMin = {0, 0};
        pictureRect.anchorMax = {0.4f, 1};
        pictureRect.sizeDelta = {0, 0};
        picture->AddComponent<Image>();
        GameObject* title = nullptr;
        RectTransform& titleRect = Box(runtime, *card, "Title", &title);
        titleRect.anchorMin = {0.42f, 0.7f};
        titleRect.anchorMax = {1, 1};
        titleRect.sizeDelta = {0, 0};
        titles.push_back(title->AddComponent<Text>());
        titles.back()->text = "Product " + std::to_string(index);
        GameObject* description = nullptr;
        RectTransform& descriptionRect = Box(runtime, *card, "Description", &description);
        descriptionRect.anchorMin = {0.42f, 0.25f};
        descriptionRect.anchorMax = {1, 0.7f};
        descriptionRect.sizeDelta = {0, 0};
        description->AddComponent<Text>()->text = "A short description of the product.";
        GameObject* button = nullptr;
        RectTransform& buttonRect = Box(runtime, *card, "Discount", &button);
        buttonRect.anchorMin = {0.42f, 0};
        buttonRect.anchorMax = {1, 0.22f};
        buttonRect.sizeDelta = {0, 0};
        button->AddComponent<Image>();
        button->AddComponent<Button>();
    }
};

// Asks for the rebuild directly instead of going through LateUpdate, so each pass is a requested
// rebuild although nothing in the list has changed.
void BM_LayoutCardList(benchmark::State& state) {
    CardList list(static_cast<int>(state.range(0)));
    for (auto _ : state)
        list.canvas->RebuildLayout();
    state.counters["cards"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutCardList)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The canvas's counter keeps running, so the caller reads it after building the list and passes
// that value in; otherwise the building would count too. A rise from 6000 to 18000 over 2
// iterations gives 6000. The lower bound of 1 avoids a division by zero when no iteration ran.
double NodesPerIteration(const CardList& list, std::uint64_t before, benchmark::State& state) {
    return static_cast<double>(list.canvas->LaidOutNodes() - before) /
           static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The canvas's frame of layout while nothing moves: it checks, places nothing.
void BM_LayoutIdleFrame(benchmark::State& state) {
    CardList list(static_cast<int>(state.range(0)));
    const std::uint64_t before = list.canvas->LaidOutNodes();
    for (auto _ : state)
        list.canvas->LateUpdate();
    state.counters["nodes_laid_out"] = NodesPerIteration(list, before, state);
}
BENCHMARK(BM_LayoutIdleFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same frame after one card's title changed: the whole tree is laid out.
void BM_LayoutFrameAfterChange(benchmark::State& state) {
    CardList list(static_cast<int>(state.range(0)));
    // Integer division picks a card in the middle: with 1000 cards, the title at index 500.
    Text& title = *list.titles[list.titles.size() / 2];
    const std::uint64_t before = list.canvas->LaidOutNodes();
    int flip = 0;
    for (auto _ : state) {
        // The two texts alternate, so each pass assigns one that differs from the last; assigning
        // the same text again would be no change.
        title.text = (++flip % 2) ? "Product on offer" : "Product";
        list.canvas->LateUpdate();
    }
    state.counters["nodes_laid_out"] = NodesPerIteration(list, before, state);
}
BENCHMARK(BM_LayoutFrameAfterChange)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole frame of the runtime while nothing happens.
void BM_IdleFrameCardList(benchmark::State& state) {
    CardList list(static_cast<int>(state.range(0)));
    for (auto _ : state)
        list.runtime.Step();
}
BENCHMARK(BM_IdleFrameCardList)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_HitTestCardList(benchmark::State& state) {
    CardList list(static_cast<int>(state.range(0)));
    float y = 0;
    for (auto _ : state) {
        // Walks down the screen in steps of 37 and starts again at 0 after passing 1900: 37, 74,
        // up to 1924, then 0. This spreads the hits over 53 heights instead of timing a single
        // spot.
        y = y > 1900 ? 0 : y + 37;
        benchmark::DoNotOptimize(UIRaycaster::Topmost(list.runtime, {700, y}));
    }
    state.counters["cards"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HitTestCardList)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One whole frame while a finger drags the list: event routing, scrolling,
// every card's state tint and the layout.
void BM_DragFrameCardList(benchmark::State& state) {
    CardList list(static_cast<int>(state.range(0)));
    Input& input = list.runtime.GetInput();
    input.SetPointerPosition({540, 1500});
    input.PressButton(0);
    // The press gets a frame of its own before the timing starts, so the loop measures only
    // movement with the button held.
    list.runtime.Step();
    float y = 1500;
    float step = -20;
    for (auto _ : state) {
        // Turns the drag round once it has left the range. From 300 the finger moves on to 280,
        // the step becomes +20 and the next position is 300, which is inside again, so it does not
        // turn twice. The position therefore stays between 280 and 1720.
        if (y < 300 || y > 1700)
            step = -step;
        y += step;
        input.SetPointerPosition({540, y});
        list.runtime.Step();
    }
    input.ReleaseButton(0);
    list.runtime.Step();
    state.counters["cards"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DragFrameCardList)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
