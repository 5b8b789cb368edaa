/*
 * Holds a shader name, named colours and a main texture, and loads them from JSON. Loading runs in
 * two steps: the visited fields fill in the texture's path, then the loader turns that path into a
 * texture through the asset cache. The path and the texture are therefore separate members, and
 * only the path is visited as a field.
 */
#include "platform/engine/scene3d/Material.h"

#include <filesystem>

#include "platform/engine/Assets.h"
#include "platform/engine/ErrorOr.h"
#include "platform/engine/Field.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/assets/TextureAsset.h"

namespace Engine {

Material::Material() = default;

Material::Material(std::string shaderName) : m_Shader(std::move(shaderName)) {}

// The Asset base starts fresh rather than being copied, so the name is carried over by hand. The
// colours are duplicated, but both materials point at the same texture, and changes to its pixels
// show in both.
Material::Material(const Material& other)
    : Asset(), renderQueue(other.renderQueue), m_Shader(other.m_Shader), m_Colors(other.m_Colors),
      m_MainTexturePath(other.m_MainTexturePath), m_MainTexture(other.m_MainTexture) {
    SetName(other.Name());
}

// Unlike the copy constructor, this leaves the target's own name as it was.
Material& Material::operator=(const Material& other) {
    if (this != &other) {
        renderQueue = other.renderQueue;
        m_Shader = other.m_Shader;
        m_Colors = other.m_Colors;
        m_MainTexturePath = other.m_MainTexturePath;
        m_MainTexture = other.m_MainTexture;
    }
    return *this;
}

void Material::SetColor(std::string_view property, glm::vec4 colour) {
    m_Colors[std::string(property)] = colour;
}

glm::vec4 Material::GetColor(std::string_view property) const {
    if (auto it = m_Colors.find(std::string(property)); it != m_Colors.end())
        return it->second;
    // An unset main colour reads as opaque white, which leaves a product unchanged; other unset
    // properties read as all zeros. HasColor tells an unset colour from one stored with the same
    // value.
    return property == ColorProperty ? glm::vec4(1.0f) : glm::vec4(0.0f);
}

bool Material::HasColor(std::string_view property) const {
    return m_Colors.contains(std::string(property));
}

void Material::SetMainTexture(std::shared_ptr<Texture2D> texture) {
    m_MainTexture = std::move(texture);
    // The old path no longer describes the texture now held, so a field visitor must not see it.
    m_MainTexturePath.clear();
}

void Material::VisitFields(FieldVisitor& v) {
    Field(v, "shader", m_Shader);
    Field(v, "colors", m_Colors);
    Field(v, "mainTexture", m_MainTexturePath);
    Field(v, "renderQueue", renderQueue);
}

namespace {

// The main texture is a picture asset like any sprite's, so a material and a
// sprite (or two materials) naming the same file share one texture and one
// upload through the asset cache.
ErrorOr<std::shared_ptr<Texture2D>> ReadPicture(Assets& assets, const std::string& path) {
    std::string why;
    const TextureAsset* picture = assets.Load<TextureAsset>(path, &why);
    if (!picture)
        return Error("mainTexture '" + path + "': " + why);
    return picture->Texture();
}

} // namespace

void Material::RegisterLoader(Assets& assets) {
    // The main texture is read through the picture loader: make sure it is there.
    TextureAsset::RegisterLoader(assets);
    // The loader keeps a reference to `assets`, which must outlive it.
    assets.RegisterLoader<Material>(
        [&assets](const std::filesystem::path& file, std::string& error) {
            auto material = std::make_unique<Material>();
            if (!Assets::LoadJsonFields(*material, file, error))
                return std::unique_ptr<Asset>();
            if (!material->m_MainTexturePath.empty()) {
                auto texture = ReadPicture(assets, material->m_MainTexturePath);
                // A named texture that can't be read fails the whole material, with the material's
                // file put before the reason. An empty path is no error and leaves the texture
                // null.
                if (!texture) {
                    error = file.string() + ": " + texture.ErrorText();
                    return std::unique_ptr<Asset>();
                }
                material->m_MainTexture = texture.ReleaseValue();
            }
            return std::unique_ptr<Asset>(std::move(material));
        });
}

} // namespace Engine
