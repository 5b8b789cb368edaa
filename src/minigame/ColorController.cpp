/*
 * Hands out block colours blended between neighbouring palette entries, and eases the background
 * towards a blend of the matching entries. BlockColor advances the shared blend position and sets
 * the background's target colours; Update moves the shown colours towards those targets and writes
 * them to the material. Reset shuffles the entries and rewinds the blend for a new run.
 */
#include "minigame/ColorController.h"

#include <utility>

#include "minigame/VectorHelper.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/Material.h"

void ColorController::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "colorPalette", colorPalette);
    Engine::Field(v, "delta", delta);
    Engine::Field(v, "time", time);
    Engine::Field(v, "blockIndexFrom", blockIndexFrom);
    Engine::Field(v, "blockIndexTo", blockIndexTo);
    Engine::Field(v, "backgroundMat", backgroundMat);
    Engine::Field(v, "bgTransitionSpeed", bgTransitionSpeed);
    Engine::Field(v, "bgTopColor", bgTopColor);
    Engine::Field(v, "bgBottomColor", bgBottomColor);
    Engine::Field(v, "topBGTo", topBGTo);
    Engine::Field(v, "bottomBGTo", bottomBGTo);
    Engine::Field(v, "bgIndexFrom", bgIndexFrom);
    Engine::Field(v, "bgIndexTo", bgIndexTo);
}

void ColorController::Awake() {
    // Our own copy: shuffling never reorders the asset.
    if (const ColorPalette* palette = colorPalette.Get())
        colors = palette->colors;
    if (colors.size() < 2)
        GetRuntime().GetLog().Warning("ColorController: the palette needs at least 2 colours; "
                                      "blocks and background stay white.");
}

void ColorController::Shuffle() {
    const int n = static_cast<int>(colors.size());
    Engine::Random& random = GetRuntime().GetRandom();
    // With 3 entries, i = 2 swaps with 0 or 1, then i = 1 swaps with 0. An empty or one-entry list
    // skips the loop.
    for (int i = n - 1; i >= 1; --i) {
        const int j = random.Range(0, i); // 0 to i - 1: never i itself
        std::swap(colors[static_cast<std::size_t>(i)], colors[static_cast<std::size_t>(j)]);
    }
}

void ColorController::Reset() {
    Shuffle();
    // One step below zero, because BlockColor adds delta before it blends: the first block gets
    // entry 0 unmixed.
    time = -delta;
    blockIndexFrom = 0;
    blockIndexTo = 1;
    bgIndexFrom = 0;
    bgIndexTo = 1;
    // The shown background jumps to the new first entry rather than easing there.
    bgTopColor = Entry(0).TopColor;
    bgBottomColor = Entry(0).BottomColor;
}

int ColorController::Following(int from) const {
    const int n = static_cast<int>(colors.size());
    const int next = from + 1;
    return next >= n ? 0 : next;
}

const ColorBP& ColorController::Entry(int index) const {
    static const ColorBP white{};
    // Indices are not checked by the callers, so an empty or short palette ends up here and gets
    // white. The entry is static because a reference to it is returned.
    if (index < 0 || static_cast<std::size_t>(index) >= colors.size())
        return white;
    return colors[static_cast<std::size_t>(index)];
}

glm::vec4 ColorController::BlockColor() {
    time += delta;
    // With a delta of 0.25 the blend runs 0, 0.25, 0.5, 0.75, 1 and then restarts at 0 on the next
    // pair, so the entry just reached is handed out twice in a row.
    if (time > 1.0f) {
        time = 0.0f;
        blockIndexFrom = Following(blockIndexFrom);
        // Taken from the index just advanced: with 3 entries the pairs run 0-1, 1-2, 2-0.
        blockIndexTo = Following(blockIndexFrom);
        bgIndexFrom = Following(bgIndexFrom);
        bgIndexTo = Following(bgIndexFrom);
    }
    topBGTo = VectorHelper::Lerp(Entry(bgIndexFrom).TopColor, Entry(bgIndexTo).TopColor, time);
    bottomBGTo =
        VectorHelper::Lerp(Entry(bgIndexFrom).BottomColor, Entry(bgIndexTo).BottomColor, time);
    return VectorHelper::Lerp(Entry(blockIndexFrom).blockColor, Entry(blockIndexTo).blockColor,
                              time);
}

void ColorController::Update() {
    // A share of the remaining gap, so the background lags behind the blocks and catches up
    // smoothly.
    const float step = GetRuntime().GetTime().DeltaTime() * bgTransitionSpeed;
    bgTopColor = VectorHelper::Lerp(bgTopColor, topBGTo, step);
    bgBottomColor = VectorHelper::Lerp(bgBottomColor, bottomBGTo, step);
    if (Engine::Material* material = backgroundMat.Get()) {
        material->SetColor("_TopColor", bgTopColor);
        material->SetColor("_BottomColor", bgBottomColor);
    }
}
