#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "platform/engine/Asset.h"

namespace Engine {

class Assets;
class Texture2D;

// How a mesh is shaded: a shader name, colour properties, a main texture and
// a render queue. An asset (resources/**/NAME.material.json, read in the
// scene-file value format):
//
//     {"shader": "Standard", "colors": {"_Color": [1, 0.8, 0.2, 1]},
//      "mainTexture": "minigame/skins/wood.png", "renderQueue": 2000}
//
// every key optional. Shaders: "Standard" (lit: colour x texture, diffuse and
// a little specular from the scene's light, shadows), "Unlit" (colour x
// texture with alpha, for effects) and "Gradient" (the screen's background, a
// vertical blend from "_BottomColor" at the bottom to "_TopColor" at the top).
// Queues below 3000 are opaque; 3000 and above are drawn after them, in queue
// order, blended. Also made in code (`std::make_shared<Material>("Standard")`)
// and copied (a copy is a new material with the same values).
class Material final : public Asset {
public:
    static constexpr int GeometryQueue = 2000;
    static constexpr int TransparentQueue = 3000;
    static constexpr std::string_view ColorProperty = "_Color";

    Material();
    explicit Material(std::string shader);
    Material(const Material& other);
    Material& operator=(const Material& other);

    const std::string& Shader() const { return m_Shader; }
    void SetShader(std::string name) { m_Shader = std::move(name); }

    // Colour properties by name; "_Color" is white until set. An unknown
    // property reads transparent black.
    void SetColor(std::string_view property, glm::vec4 colour);
    glm::vec4 GetColor(std::string_view property) const;
    bool HasColor(std::string_view property) const;
    // "_Color".
    glm::vec4 Color() const { return GetColor(ColorProperty); }
    void SetColor(glm::vec4 colour) { SetColor(ColorProperty, colour); }

    // The picture the shader samples (repeating); none samples white.
    void SetMainTexture(std::shared_ptr<Texture2D> texture);
    const std::shared_ptr<Texture2D>& MainTexture() const { return m_MainTexture; }

    bool Transparent() const { return renderQueue >= TransparentQueue; }

    // Authored: "shader", "colors", "mainTexture" (an asset path of a PNG or
    // JPEG picture, read by the loader) and "renderQueue".
    void VisitFields(FieldVisitor& v) override;

    // The JSON loader; the main texture is the TextureAsset of its path, so it
    // is shared with sprites and other materials naming that picture.
    static void RegisterLoader(Assets& assets);

    // The asset path the main texture was read from (empty when set in code).
    const std::string& MainTexturePath() const { return m_MainTexturePath; }

    int renderQueue{GeometryQueue};

private:
    std::string m_Shader{"Standard"};
    std::map<std::string, glm::vec4> m_Colors{};
    std::string m_MainTexturePath{};
    std::shared_ptr<Texture2D> m_MainTexture{};
};

} // namespace Engine
