/*
 * Checks that the UI component types can be made from their short names, loaded from scene text
 * and copied by instantiation. Registration comes first in each test, since it is what ties a name
 * in a scene to a type. The scene test then steps the runtime until loading ends, lets two more
 * frames pass and reads fields, resolved references and the state derived from them, with one tap
 * in between. The last test builds an input field in code and checks that its copy is complete and
 * refers to its own child.
 */
#include "platform/engine/ui/UITypes.h"

#include <memory>
#include <string>
#include <typeindex>

#include <gtest/gtest.h>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputCaret.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScreenSize.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/Toggle.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

struct NameCase {
    const char* shortName;
    // A type_index can be copied and compared by value, which a bare type_info does not allow, so
    // it can sit in a parameter.
    std::type_index type;
};

class UITypeNames : public testing::TestWithParam<NameCase> {};

TEST_P(UITypeNames, CreatesByShortName) {
    TypeRegistry types;
    // Each case fills a registry of its own, so no case can lean on names registered by another.
    RegisterUITypes(types);
    const auto* found = types.FindComponent(GetParam().shortName);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, GetParam().type);
    auto made = types.Create(GetParam().shortName);
    ASSERT_NE(made, nullptr);
    // Looking through the pointer gives the type of the object actually made, so a factory that
    // built a base class or a neighbouring type would fail here even though the registry entry is
    // right.
    EXPECT_EQ(std::type_index(typeid(*made)), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UITypeNames,
    testing::Values(NameCase{"Canvas", typeid(Canvas)},
                    NameCase{"CanvasGroup", typeid(CanvasGroup)}, NameCase{"Image", typeid(Image)},
                    NameCase{"RawImage", typeid(RawImage)}, NameCase{"Text", typeid(Text)},
                    NameCase{"VerticalLayoutGroup", typeid(VerticalLayoutGroup)},
                    NameCase{"HorizontalLayoutGroup", typeid(HorizontalLayoutGroup)},
                    NameCase{"LayoutElement", typeid(LayoutElement)},
                    NameCase{"ContentSizeFitter", typeid(ContentSizeFitter)},
                    NameCase{"AspectRatioFitter", typeid(AspectRatioFitter)},
                    NameCase{"RectMask2D", typeid(RectMask2D)},
                    NameCase{"Selectable", typeid(Selectable)}, NameCase{"Button", typeid(Button)},
                    NameCase{"Toggle", typeid(Toggle)}, NameCase{"InputField", typeid(InputField)},
                    NameCase{"InputCaret", typeid(InputCaret)},
                    NameCase{"ScrollRect", typeid(ScrollRect)},
                    NameCase{"EventSystem", typeid(EventSystem)}),
    [](const auto& p) { return std::string(p.param.shortName); });

// Every widget authored in a scene file, with references between them.
const char* WidgetScene = R"({"objects": [
  {"name": "EventSystem", "components": [
    {"type": "EventSystem", "fields": {"pixelDragThreshold": 4}}]},
  {"name": "Canvas", "components": [
    {"type": "RectTransform"},
    {"type": "Canvas", "fields": {"sortingOrder": 2}}],
   "children": [
    {"name": "Send", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
        "pivot": [0, 1], "anchoredPosition": [0, 0], "sizeDelta": [200, 100]}},
      {"type": "Image", "fields": {"color": [0, 0.5, 1, 1]}},
      {"type": "Button", "fields": {"interactable": false,
        "colors": {"disabledColor": [1, 0, 0, 0.25]}}}]},
    {"name": "Sound", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
        "pivot": [0, 1], "anchoredPosition": [300, 0], "sizeDelta": [100, 100]}},
      {"type": "Image"},
      {"type": "Toggle", "fields": {"isOn": false, "graphic": "/Canvas/Sound/Mark"}}],
     "children": [
      {"name": "Mark", "components": [{"type": "RectTransform"}, {"type": "Image",
        "fields": {"raycastTarget": false}}]}]},
    {"name": "Password", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
        "pivot": [0, 1], "anchoredPosition": [0, -200], "sizeDelta": [600, 100]}},
      {"type": "Image"},
      {"type": "InputField", "fields": {"contentType": "Password", "characterLimit": 6,
        "text": "opensesame", "textComponent": "/Canvas/Password/Text",
        "placeholder": "/Canvas/Password/Hint"}}],
     "children": [
      {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Hint", "components": [{"type": "RectTransform"},
        {"type": "Text", "fields": {"text": "Password"}}]}]},
    {"name": "List", "components": [
      {"type": "RectTransform"},
      {"type": "ScrollRect", "fields": {"content": "/Canvas/List/Viewport/Content",
        "viewport": "/Canvas/List/Viewport", "horizontal": false,
        "movementType": "Clamped", "scrollSensitivity": 25}}],
     "children": [
      {"name": "Viewport", "components": [{"type": "RectTransform"}, {"type": "RectMask2D"}],
       "children": [
        {"name": "Content", "components": [{"type": "RectTransform"},
          {"type": "VerticalLayoutGroup", "fields": {"spacing": 8}},
          {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}}]}]}]}]}]})";

TEST(UITypes, WidgetsLoadFromASceneWithTheirFields) {
    Runtime runtime;
    // No rig prepares this runtime, so the test supplies the screen size service itself.
    runtime.Services().Set(std::make_unique<ScreenSize>());
    // Must come before the load: the scene names its components by the short names registered
    // here.
    RegisterUITypes(runtime.Types());
    auto op = runtime.LoadSceneFromText("Widgets", WidgetScene);
    // Loading advances with the runtime's frames. The loop ends as soon as the operation is done
    // and gives up after five steps, so a stuck load fails below instead of hanging the test.
    for (int i = 0; i < 5 && !op->IsDone(); ++i)
        runtime.Step();
    ASSERT_TRUE(op->Succeeded()) << op->Error();
    // Gives the loaded components time to settle layout, tints and texts before these are read.
    runtime.StepFrames(2);

    auto* es = runtime.FindObjectOfType<EventSystem>();
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->pixelDragThreshold, 4);

    auto* send = runtime.FindObjectOfType<Button>();
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->IsInteractable());
    auto* sendImage = send->GetComponent<Image>();
    ASSERT_NE(sendImage, nullptr);
    // The scene names no target graphic, so the button has found the Image on its own object.
    EXPECT_EQ(send->targetGraphic.Get(), sendImage);
    // The button is authored as not interactable, so its disabled colour is in force. The tint is
    // kept apart from the Image's own authored colour and does not replace it.
    EXPECT_EQ(sendImage->stateTint, glm::vec4(1, 0, 0, 0.25f));

    auto* sound = runtime.FindObjectOfType<Toggle>();
    ASSERT_NE(sound, nullptr);
    // The scene gives the path of an object; the loaded field holds the graphic found on it.
    Graphic* mark = sound->graphic.Get();
    ASSERT_NE(mark, nullptr);
    // The toggle is authored as off, and that alone has to hide the mark, with no change of value
    // at run time.
    EXPECT_FALSE(mark->Enabled());
    // A tap on the toggle, through the authored event system.
    Input& input = runtime.GetInput();
    // The toggle's box starts 300 from the canvas's left edge at the top and is 100 by 100, so the
    // point is in its middle.
    input.SetPointerPosition({350, 50});
    input.PressButton(0);
    // Press and release each get a frame of their own, so that the event system sees the button go
    // down before it comes up.
    runtime.Step();
    input.ReleaseButton(0);
    runtime.Step();
    EXPECT_TRUE(sound->IsOn());
    EXPECT_TRUE(mark->Enabled());

    auto* password = runtime.FindObjectOfType<InputField>();
    ASSERT_NE(password, nullptr);
    // The character limit also applies to authored text: ten characters are cut to the first six.
    EXPECT_EQ(password->GetText(), "opense");
    Text* shown = password->textComponent.Get();
    ASSERT_NE(shown, nullptr);
    // One star stands for each of the six characters that are left, while GetText still returns
    // the plain text.
    EXPECT_EQ(password->DisplayText(), "******");
    // The label's box is narrower than the stars: it shows those in view.
    EXPECT_FALSE(shown->text.empty());
    EXPECT_TRUE(password->DisplayText().starts_with(shown->text));
    Graphic* hint = password->placeholder.Get();
    ASSERT_NE(hint, nullptr);
    // The field has text, so its placeholder must be hidden, although the scene does not say so.
    EXPECT_FALSE(hint->Enabled());

    auto* list = runtime.FindObjectOfType<ScrollRect>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->movementType, ScrollRect::MovementType::Clamped);
    EXPECT_FLOAT_EQ(list->scrollSensitivity, 25);
    // Both references are authored as object paths and arrive as the RectTransform of the object
    // named. The names are compared below so that a swap of the two would show.
    RectTransform* content = list->content.Get();
    RectTransform* viewport = list->viewport.Get();
    ASSERT_NE(content, nullptr);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(content->GetGameObject().Name(), "Content");
    EXPECT_EQ(viewport->GetGameObject().Name(), "Viewport");
    EXPECT_FALSE(list->horizontal);
}

TEST(UITypes, InstantiateCopiesWidgetFieldsAndReferences) {
    Runtime runtime;
    RegisterUITypes(runtime.Types());
    GameObject& field = runtime.CreateGameObject("Field");
    field.UseRectTransform();
    auto* input = field.AddComponent<InputField>();
    GameObject& label = runtime.CreateGameObject("Text", &field);
    label.UseRectTransform();
    // Refers to a component on the field's own child, that is, inside the tree copied below; this
    // is the reference whose treatment the test is about.
    input->textComponent = label.AddComponent<Text>();
    input->contentType = InputContentType::Pin;
    input->characterLimit = 4;
    // Exactly as long as the limit of 4, so nothing is cut and the copy can be compared with the
    // full text.
    input->SetText("1234");
    runtime.Step();

    GameObject& copy = runtime.Instantiate(field);
    runtime.Step();
    auto* copied = copy.GetComponent<InputField>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetText(), "1234");
    EXPECT_EQ(copied->contentType, InputContentType::Pin);
    EXPECT_EQ(copied->characterLimit, 4);
    Text* copiedLabel = copied->textComponent.Get();
    ASSERT_NE(copiedLabel, nullptr);
    // The copied field must point at the label in its own tree. A reference copied as it stands
    // would still lead to the original's label, and the copy would show its text there.
    EXPECT_EQ(&copiedLabel->GetGameObject(), copy.Find("Text"));
}

} // namespace
