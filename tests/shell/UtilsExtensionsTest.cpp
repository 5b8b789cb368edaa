/*
 * Exercises stateless helpers: text to UTF-8 bytes and back, a sprite made from a texture, and
 * layer or active state set on several objects at once. The fixture supplies the runtime and the
 * Create calls that the object tests build on.
 */
#include "shell/Extensions.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Texture2D.h"
#include "support/ToolkitRig.h"

using Vantor::Utils::Extensions;

namespace {

class UtilsExtensions : public TestSupport::RigTest<TestSupport::ToolkitRig> {};

TEST_F(UtilsExtensions, TextRoundTripsThroughUtf8Bytes) {
    // Eight Greek letters of two bytes, a space and a three-byte euro sign: 20 bytes for 10
    // characters, so a count of characters would fail the size check. 0xCE is the first byte of
    // the capital kappa.
    const std::string greek = "Καλημέρα €";
    const std::vector<std::uint8_t> bytes = Extensions::GetBytes(greek);
    EXPECT_EQ(bytes.size(), greek.size());
    EXPECT_EQ(bytes.front(), 0xCE);
    EXPECT_EQ(Extensions::GetString(bytes), greek);
    // Broken input decodes with replacement characters, never past the end.
    EXPECT_EQ(Extensions::GetString({'a', 0xC3}), "a\xEF\xBF\xBD");
    EXPECT_TRUE(Extensions::GetBytes("").empty());
}

TEST_F(UtilsExtensions, ASpriteCoversTheWholeTexture) {
    Engine::Texture2D texture(64, 32);
    texture.SetName("cover-17");
    Engine::UI::Sprite sprite = Extensions::ToSprite(&texture);
    EXPECT_EQ(sprite.name, "cover-17");
    EXPECT_EQ(sprite.texture.Get(), &texture);
    EXPECT_EQ(sprite.Size(), glm::vec2(64, 32));
    EXPECT_EQ(sprite.pivot, glm::vec2(0.5f, 0.5f));

    // The static type is now the base class, so the helper has to find the texture behind it.
    Engine::Object* general = &texture;
    EXPECT_EQ(Extensions::ToSprite(general).texture.Get(), &texture);
    EXPECT_EQ(Extensions::ToSprite(static_cast<Engine::Texture2D*>(nullptr)).texture.Get(),
              nullptr);
}

TEST_F(UtilsExtensions, SetLayerSkipsInactiveDescendants) {
    auto& root = Create("Root");
    auto& shown = Create("Shown", &root);
    auto& grandchild = Create("Grandchild", &shown);
    auto& hidden = Create("Hidden", &root);
    auto& underHidden = Create("UnderHidden", &hidden);
    // `underHidden` is not switched off itself; it keeps layer 0 because the walk does not go
    // below an inactive parent.
    hidden.SetActive(false);

    Extensions::SetLayer(root, 8);
    EXPECT_EQ(root.Layer(), 8);
    EXPECT_EQ(shown.Layer(), 8);
    EXPECT_EQ(grandchild.Layer(), 8);
    EXPECT_EQ(hidden.Layer(), 0);
    EXPECT_EQ(underHidden.Layer(), 0);
}

TEST_F(UtilsExtensions, SetActiveSwitchesEachObjectAndIgnoresAMissingList) {
    auto& a = Create("A");
    auto& b = Create("B");
    auto& gone = Create("Gone");
    std::vector<Engine::Ref<Engine::GameObject>> list{&a, &b, &gone};
    // Leaves an entry in `list` whose object no longer exists once the step has run; both
    // SetActive calls on the list must get past it.
    runtime.Destroy(gone);
    runtime.Step();
    Extensions::SetActive(&list, false);
    EXPECT_FALSE(a.ActiveSelf());
    EXPECT_FALSE(b.ActiveSelf());
    Extensions::SetActive(nullptr, true);
    EXPECT_FALSE(a.ActiveSelf());
    Extensions::SetActive(&list, true);
    EXPECT_TRUE(b.ActiveSelf());
}

} // namespace
