/*
 * Times frames of three kinds of content, flat quads and text, a JSON-built card canvas and a lit
 * stack of blocks, along with text layout and glyph packing alone. Cases that need headless GL
 * skip themselves with an error when it is not available. Frame cases build their scene, and most
 * of them draw a frame or more before the timed loop, so that first-use work stays out of the
 * figures. The GL frame cases measure the RenderFrame call, their Finished twins add a pixel
 * read-back, and the NullRenderer cases leave GL out. Counters are read after the loop and
 * describe the last frame.
 */
#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>

#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Transform.h"
#include "platform/engine/gl/EglHeadlessContext.h"
#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/gl/HeadlessRenderer.h"
#include "platform/engine/render/Font.h"
#include "platform/engine/render/GlyphAtlas.h"
#include "platform/engine/render/NullRenderer.h"
#include "platform/engine/render/RendererStage.h"
#include "platform/engine/render/TextLayout.h"
#include "platform/engine/render/TexturePixels.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/Light.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "platform/engine/scene3d/SceneRenderer.h"
#include "platform/engine/theme/ThemeTypes.h"
#include "platform/engine/ui/UITypes.h"

using namespace Engine;

namespace {

// Greek letters take two bytes in UTF-8 and ASCII one, so the length of this string in bytes is
// not its length in characters. Code that needs a character count decodes it first.
const std::string Sample =
    "Καλημέρα κόσμε, the quick brown fox jumps over the lazy dog 0123456789. "
    "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ αβγδεζηθικλμνξοπρστυφχψω. ";

// The function-local static loads the font on the first call only. Later calls share the same
// object, so a benchmark that calls this before its loop keeps the file read out of its timing.
std::shared_ptr<const Font> DefaultFont() {
    static std::shared_ptr<const Font> font =
        Font::LoadDefault(std::string(BRINDLE_SOURCE_DIR) + "/resources");
    return font;
}

// Returns null after marking the benchmark as skipped, so callers must return at once and not
// enter their timed loop. Both steps write to the same error string, which therefore holds the
// reason whichever of them failed.
std::unique_ptr<GlRenderer> MakeGl(benchmark::State& state, int width, int height) {
    std::string error;
    auto context = EglHeadlessContext::Create(&error);
    std::unique_ptr<GlRenderer> renderer =
        context ? GlRenderer::Create(std::move(context), width, height, &error) : nullptr;
    if (!renderer)
        state.SkipWithError(("no headless GL: " + error).c_str());
    return renderer;
}

// Texts of about `glyphs` characters in blocks of `blocks` wrapped paragraphs.
std::vector<std::shared_ptr<const TextLayout>> Paragraphs(int glyphs, int blocks, float size) {
    std::vector<std::shared_ptr<const TextLayout>> texts;
    // Integer division: 2000 glyphs in 10 blocks give 200 characters each, and 500 in 20 give 25.
    // The number of blocks must not be zero.
    const auto perBlock = static_cast<std::size_t>(glyphs / blocks);
    std::string text;
    while (TextLayout::DecodeUtf8(text).size() < perBlock)
        text += Sample;
    // The cut is made on decoded code points, because cutting the bytes could split a Greek letter
    // in half.
    std::u32string cut = TextLayout::DecodeUtf8(text).substr(0, perBlock);
    std::string utf8;
    // One and two byte forms reach U+07FF, which covers all of Sample; text with higher code
    // points would need the longer forms too. For example U+03B1 becomes 0xC0 | 0x0E = 0xCE and
    // 0x80 | 0x31 = 0xB1.
    for (char32_t c : cut) { // back to UTF-8
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // The blocks carry the same characters, but each gets a layout of its own.
    for (int i = 0; i < blocks; ++i)
        texts.push_back(TextLayout::Build(DefaultFont(), utf8, TextStyle{.size = size}, {500, 0}));
    return texts;
}

// The brief's screen: 2,000 quads (flat, textured and rounded) and text.
void FillQuadsAndText(DrawList& list, const std::shared_ptr<const TextureSource>& texture,
                      const std::vector<std::shared_ptr<const TextLayout>>& texts) {
    for (int i = 0; i < 2000; ++i) {
        // The strides 37 and 53 scatter the quads over the frame while keeping every run
        // identical. The largest x is 519 and the largest y 939, so with a side of 18 the quads
        // end at 537 and 957 at most, inside 540 x 960.
        const ScreenRect rect{static_cast<float>((i * 37) % 520),
                              static_cast<float>((i * 53) % 940), 18, 18};
        const glm::vec4 colour{(i % 7) / 7.0f, (i % 5) / 5.0f, (i % 3) / 3.0f, 0.8f};
        // The three kinds alternate from one quad to the next instead of coming in runs, so
        // neighbouring commands always differ in kind. Of the 2,000 quads 667 are rounded, 667
        // textured and 666 flat.
        if (i % 3 == 0)
            list.AddRoundedRect(rect, 6, colour);
        else if (i % 3 == 1)
            list.AddQuad(rect, colour, texture);
        else
            list.AddQuad(rect, colour);
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        list.AddText(texts[i], {20, 20 + 90.0f * static_cast<float>(i)});
}

// A screen of 200 widgets: cards with a clip, a background, an outline and
// two labels each, inside one scroll clip and a fading group.
void FillWidgets(DrawList& list, const std::vector<std::shared_ptr<const TextLayout>>& labels) {
    // Clips and opacity are pushed and popped as a stack: each push here needs its pop, in reverse
    // order, or the state would carry over to whatever is added to the list next.
    list.PushClip({0, 0, 540, 960});
    list.PushOpacity(0.95f);
    for (int i = 0; i < 200; ++i) {
        // Two columns 265 apart hold cards 255 wide, and rows 48 apart hold cards 44 high. Card 3
        // lands at x 275, y 58.
        const ScreenRect card{10.0f + (i % 2) * 265.0f, 10.0f + (i / 2) * 48.0f, 255, 44};
        list.PushClip(card);
        list.AddRoundedRect(card, 12, {1, 1, 1, 1});
        list.AddRoundedRect(card, 12, {0.8f, 0.8f, 0.85f, 1}, 2);
        // The modulo lets a few layouts serve all the cards: with 20 of them, card 20 shows layout
        // 0 again. The vector must not be empty.
        list.AddText(labels[static_cast<std::size_t>(i) % labels.size()], {card.x + 8, card.y + 4},
                     {0.1f, 0.1f, 0.2f, 1});
        list.PopClip();
    }
    list.PopOpacity();
    list.PopClip();
}

// Squares of 8 pixels, dark at the origin: pixel (0, 0) gives 0 and is dark, pixel (8, 0) gives 1
// and is white.
std::shared_ptr<TexturePixels> Checker() {
    RgbaImage image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.Set(x, y,
                      ((x / 8 + y / 8) % 2) ? glm::u8vec4(255) : glm::u8vec4(40, 40, 40, 255));
    return TexturePixels::Make(std::move(image));
}

void BM_GlFrame_2000QuadsAndText(benchmark::State& state) {
    auto renderer = MakeGl(state, 540, 960);
    if (!renderer)
        return;
    auto texts = Paragraphs(2000, 10, 20);
    auto texture = Checker();
    // The layer captures the texture and the texts by reference and is called again for each
    // frame, so both must live until the last RenderFrame.
    renderer->AddLayer(0, [&](DrawList& list) { FillQuadsAndText(list, texture, texts); });
    renderer->RenderFrame(); // warm the atlas and the texture cache
    for (auto _ : state)
        renderer->RenderFrame();
    state.counters["draw_calls"] = renderer->LastDrawCalls();
    state.counters["commands"] = static_cast<double>(renderer->LastFrame().Size());
}
BENCHMARK(BM_GlFrame_2000QuadsAndText)->Unit(benchmark::kMillisecond);

void BM_GlFrame_200Widgets5000Glyphs(benchmark::State& state) {
    auto renderer = MakeGl(state, 540, 960);
    if (!renderer)
        return;
    // Paragraphs makes 20 layouts of 25 characters here, and FillWidgets gives each of them to ten
    // cards.
    auto labels = Paragraphs(25 * 20, 20, 14); // 200 labels of 25 glyphs
    renderer->AddLayer(0, [&](DrawList& list) { FillWidgets(list, labels); });
    renderer->RenderFrame();
    for (auto _ : state)
        renderer->RenderFrame();
    state.counters["draw_calls"] = renderer->LastDrawCalls();
    // Worked out from the scene's make-up, not measured.
    state.counters["glyphs"] = 200 * 25;
}
BENCHMARK(BM_GlFrame_200Widgets5000Glyphs)->Unit(benchmark::kMillisecond);

// The same frame including the wait for llvmpipe to finish it (ReadPixels
// synchronises), so the whole frame's cost, not just its submission.
void BM_GlFrameFinished_200Widgets5000Glyphs(benchmark::State& state) {
    auto renderer = MakeGl(state, 540, 960);
    if (!renderer)
        return;
    auto labels = Paragraphs(25 * 20, 20, 14);
    renderer->AddLayer(0, [&](DrawList& list) { FillWidgets(list, labels); });
    renderer->RenderFrame();
    for (auto _ : state) {
        // The read-back belongs inside the loop, since the time spent waiting for the pixels is
        // what this case adds.
        renderer->RenderFrame();
        benchmark::DoNotOptimize(renderer->ReadPixels());
    }
}
BENCHMARK(BM_GlFrameFinished_200Widgets5000Glyphs)->Unit(benchmark::kMillisecond);

// The layer walk and draw-list building alone, without GL.
void BM_NullFrame_200Widgets5000Glyphs(benchmark::State& state) {
    NullRenderer renderer(540, 960);
    auto labels = Paragraphs(25 * 20, 20, 14);
    renderer.AddLayer(0, [&](DrawList& list) { FillWidgets(list, labels); });
    for (auto _ : state)
        renderer.RenderFrame();
}
BENCHMARK(BM_NullFrame_200Widgets5000Glyphs)->Unit(benchmark::kMicrosecond);

void BM_TextLayout_5000Glyphs(benchmark::State& state) {
    std::string text;
    // Whole samples are appended and nothing is cut off, so the text may run past 5,000
    // characters. The item count below therefore uses its real length.
    while (TextLayout::DecodeUtf8(text).size() < 5000)
        text += Sample;
    auto font = DefaultFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextLayout::Build(font, text, TextStyle{.size = 16}, {500, 0}));
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(TextLayout::DecodeUtf8(text).size()));
}
BENCHMARK(BM_TextLayout_5000Glyphs)->Unit(benchmark::kMicrosecond);

// Rasterising and packing Latin and Greek letters, digits and punctuation at
// the type scale's sizes, regular and bold, into a fresh atlas.
void BM_GlyphAtlasBuild(benchmark::State& state) {
    auto font = DefaultFont();
    std::u32string set;
    // 95 characters from the ASCII range, then 57 code points from U+0391 to U+03C9. Some of the
    // accented letters added last already lie in that second range and are asked for twice.
    for (char32_t c = U' '; c <= U'~'; ++c)
        set += c;
    for (char32_t c = U'Α'; c <= U'ω'; ++c)
        set += c;
    set += U"άέήίόύώϊϋΐΰ";
    const float sizes[] = {15, 17, 21, 26, 32, 48};
    std::size_t glyphs = 0;
    for (auto _ : state) {
        // Built inside the loop so that each iteration starts from an empty atlas; one kept
        // between iterations would already hold the glyphs. Its construction and destruction are
        // timed as well.
        GlyphAtlas atlas(1024);
        for (float size : sizes)
            for (int bold = 0; bold < 2; ++bold)
                for (char32_t c : set)
                    benchmark::DoNotOptimize(atlas.Find(*font, c, size, bold != 0));
        // Copied out because the atlas is gone by the time the counters are set.
        glyphs = atlas.GlyphCount();
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_GlyphAtlasBuild)->Unit(benchmark::kMillisecond);

// A scene of 200 widgets, 100 themed cards with a 50-letter label each (5,000
// glyphs), on a canvas at the reference resolution; one runtime frame each
// iteration: update, layout and drawing through the GL renderer.
std::string CardScene() {
    // The label is pasted into the JSON unescaped, so it must not contain a quote or a backslash.
    std::string label = "Καλημέρα κόσμε, the quick brown fox jumps over it";
    std::string cards;
    for (int i = 0; i < 100; ++i) {
        // Cards hang from the canvas's top left corner, so y runs negative going down. Card 3 gets
        // x 540, y -48, and card 99 gets y -1872, which with its height of 36 ends at 1908 of the
        // 1920 units.
        const int x = (i % 2) * 530 + 10, y = -(i / 2) * 38 - 10;
        // The comma goes before each card except the first, as JSON allows none after the last.
        cards += std::string(i ? "," : "") + R"({"name": "Card)" + std::to_string(i) +
                 R"(", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
             "pivot": [0, 1], "anchoredPosition": [)" +
                 std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [520, 36]}},
            {"type": "RoundedImage", "fields": {"color": [1, 1, 1, 1], "cornerRadius": 12}}],
           "children": [{"name": "Label", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
            {"type": "Text", "fields": {"text": ")" +
                 label + R"(", "fontSize": 18, "horizontalOverflow": "Overflow"}}]}]})";
    }
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas", "fields": {"referenceResolution": [1080, 1920]}}],
        "children": [)" +
           cards + "]}]}";
}

void BM_UiFrame_200Widgets5000Glyphs(benchmark::State& state) {
    Runtime runtime;
    runtime.GetLog().ClearSinks();
    runtime.GetResources().SetRoot(std::string(BRINDLE_SOURCE_DIR) + "/resources");
    Renderer& renderer = InstallHeadlessRenderer(runtime, 540, 960, true);
    if (renderer.Name() != "gl") {
        state.SkipWithError("no headless GL");
        return;
    }
    // The scene text refers to its components by type name, so the types are registered before it
    // is loaded.
    UI::RegisterUITypes(runtime.Types());
    UI::RegisterThemeTypes(runtime.Types());
    runtime.LoadSceneFromText("cards", CardScene());
    runtime.StepFrames(3);
    // Card99 is the last card in the text, so finding it shows that the list was loaded to its
    // end.
    if (!runtime.Find("/Canvas/Card99")) {
        state.SkipWithError("the card scene did not load");
        return;
    }
    for (auto _ : state)
        runtime.Step();
    state.counters["commands"] = static_cast<double>(renderer.LastFrame().Size());
}
BENCHMARK(BM_UiFrame_200Widgets5000Glyphs)->Unit(benchmark::kMillisecond);

// The minigame's view: 60 blocks, each with its own mesh copy and material
// carrying one 512 x 512 picture, a gradient background, an orthographic
// camera and a sun. The argument picks the shadows: 0 none, 1 hard, 2 soft.
struct BlockScene {
    Runtime runtime;
    // Set by the constructor in both modes; the struct does not delete it.
    Renderer* renderer{nullptr};

    // Installs the renderer first, then the scene renderer, then fills the scene and draws one
    // frame. With `gl` false a NullRenderer takes the place of GL, while the scene itself stays
    // the same.
    explicit BlockScene(LightShadows shadows, bool gl) {
        runtime.GetLog().ClearSinks();
        if (gl)
            renderer = &InstallHeadlessRenderer(runtime, 540, 960);
        else
            renderer = RendererStage::Install(runtime.Services(),
                                              std::make_unique<NullRenderer>(540, 960));
        SceneRenderer::Install(runtime);
        GameObject& cameraObject = runtime.CreateGameObject("Camera");
        auto* camera = cameraObject.AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 9.0f;
        cameraObject.GetTransform().localPosition = {-13.4f, 24, -18.4f};
        // quatLookAtLH expects a unit direction that is not parallel to the up vector. This one
        // points about 30 degrees downwards, its y part being -0.5.
        cameraObject.GetTransform().localRotation =
            glm::quatLookAtLH(glm::normalize(glm::vec3(0.612f, -0.5f, 0.612f)), glm::vec3(0, 1, 0));
        GameObject& sun = runtime.CreateGameObject("Sun");
        sun.AddComponent<Light>()->shadows = shadows;
        sun.GetTransform().localRotation =
            glm::quatLookAtLH(glm::normalize(glm::vec3(0.7f, -0.6f, -0.3f)), glm::vec3(0, 1, 0));
        auto background = std::make_shared<Material>("Gradient");
        background->SetColor("_TopColor", {1, 0.88f, 0.78f, 1});
        background->SetColor("_BottomColor", {0.96f, 0.58f, 0.56f, 1});
        runtime.CreateGameObject("Background")
            .AddComponent<MeshRenderer>()
            ->SetMaterial(background);
        RgbaImage image(512, 512);
        // Halving 0..511 keeps red and green within a byte, and blue switches between 0 and 255 in
        // squares of 32 pixels. Pixel (100, 10) becomes red 50, green 5, blue 255.
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                image.Set(x, y,
                          {static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2),
                           static_cast<std::uint8_t>(((x / 32 + y / 32) % 2) * 255), 255});
        auto picture = std::make_shared<Texture2D>(512, 512, image.pixels);
        for (int i = 0; i < 60; ++i) {
            GameObject& block = runtime.CreateGameObject("Block" + std::to_string(i));
            block.AddComponent<MeshFilter>()->mesh = "Cube";
            block.GetComponent<MeshFilter>()->GetMesh(); // its own copy, as blocks have
            // Each block gets a separate material, though all of them point at the one picture.
            auto material = std::make_shared<Material>("Standard");
            material->SetMainTexture(picture);
            block.AddComponent<MeshRenderer>()->SetMaterial(material);
            const float f = static_cast<float>(i);
            // Blocks climb by 0.5, the same as their y scale, from -10 for block 0 to 19.5 for
            // block 59. The sine and cosine shift each one by 0.1 sideways so the sides do not
            // line up.
            block.GetTransform().localPosition = {0.1f * std::sin(f), 0.5f * f - 10.0f,
                                                  0.1f * std::cos(f)};
            block.GetTransform().localScale = {3, 0.5f, 3};
        }
        renderer->RenderFrame(); // uploads the meshes and the picture
    }
};

void BM_GlFrame_60TexturedBlocks(benchmark::State& state) {
    BlockScene scene(static_cast<LightShadows>(state.range(0)), true);
    if (scene.renderer->Name() != "gl") {
        state.SkipWithError("no headless GL");
        return;
    }
    for (auto _ : state)
        scene.renderer->RenderFrame();
    // The reference cast throws if the renderer is of another type, so it comes after the name
    // check.
    state.counters["draw_calls"] = dynamic_cast<GlRenderer&>(*scene.renderer).LastDrawCalls();
}
BENCHMARK(BM_GlFrame_60TexturedBlocks)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same including the wait for llvmpipe to finish the frame.
void BM_GlFrameFinished_60TexturedBlocks(benchmark::State& state) {
    BlockScene scene(static_cast<LightShadows>(state.range(0)), true);
    if (scene.renderer->Name() != "gl") {
        state.SkipWithError("no headless GL");
        return;
    }
    for (auto _ : state) {
        scene.renderer->RenderFrame();
        benchmark::DoNotOptimize(scene.renderer->ReadPixels());
    }
}
// llvmpipe rasterises on worker threads, whose work the main thread's CPU time does not show;
// wall-clock time includes the wait for them.
BENCHMARK(BM_GlFrameFinished_60TexturedBlocks)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Collecting the 60 blocks into the frame's scene alone, without GL.
void BM_SceneBuild_60TexturedBlocks(benchmark::State& state) {
    // Soft shadows are requested here too, but the renderer is the null one. The constructor has
    // already drawn a frame, so the loop starts on a scene that has been through one.
    BlockScene scene(LightShadows::Soft, false);
    for (auto _ : state)
        scene.renderer->RenderFrame();
}
BENCHMARK(BM_SceneBuild_60TexturedBlocks)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
