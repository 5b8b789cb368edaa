#include "platform/engine/scene3d/Material.h"

#include <filesystem>
#include <map>

#include "platform/engine/Assets.h"
#include "platform/engine/ErrorOr.h"
#include "platform/engine/Field.h"
#include "platform/engine/Texture2D.h"
#include "platform/media/PictureDecoder.h"

namespace Engine {

Material::Material() = default;

Material::Material(std::string shaderName) : m_Shader(std::move(shaderName)) {}

Material::Material(const Material& other)
    : Asset(), renderQueue(other.renderQueue), m_Shader(other.m_Shader), m_Colors(other.m_Colors),
      m_MainTexturePath(other.m_MainTexturePath), m_MainTexture(other.m_MainTexture) {
    SetName(other.Name());
}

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
    return property == ColorProperty ? glm::vec4(1.0f) : glm::vec4(0.0f);
}

bool Material::HasColor(std::string_view property) const {
    return m_Colors.contains(std::string(property));
}

void Material::SetMainTexture(std::shared_ptr<Texture2D> texture) {
    m_MainTexture = std::move(texture);
    m_MainTexturePath.clear();
}

void Material::VisitFields(FieldVisitor& v) {
    Field(v, "shader", m_Shader);
    Field(v, "colors", m_Colors);
    Field(v, "mainTexture", m_MainTexturePath);
    Field(v, "renderQueue", renderQueue);
}

namespace {

// Pictures read for materials, by asset path: materials naming the same
// picture share one texture (and so one upload) while any of them holds it.
using PictureCache = std::map<std::string, std::weak_ptr<Texture2D>>;

ErrorOr<std::shared_ptr<Texture2D>> ReadPicture(const Assets& assets, PictureCache& cache,
                                                const std::string& path) {
    if (auto it = cache.find(path); it != cache.end())
        if (auto texture = it->second.lock())
            return texture;
    std::filesystem::path file = assets.Resolve(path);
    if (file.empty())
        return Error("mainTexture '" + path + "' is not a safe relative path");
    Platform::DecodedPicture picture;
    std::string why;
    if (!Platform::PictureDecoder::DecodeFile(file, picture, why))
        return Error("mainTexture '" + path + "': " + why);
    auto texture =
        std::make_shared<Texture2D>(picture.width, picture.height, std::move(picture.rgba));
    texture->SetName(std::filesystem::path(path).stem().string());
    cache[path] = texture;
    return texture;
}

} // namespace

void Material::RegisterLoader(Assets& assets) {
    auto cache = std::make_shared<PictureCache>();
    assets.RegisterLoader<Material>(
        [&assets, cache](const std::filesystem::path& file, std::string& error) {
            auto material = std::make_unique<Material>();
            if (!Assets::LoadJsonFields(*material, file, error))
                return std::unique_ptr<Asset>();
            if (!material->m_MainTexturePath.empty()) {
                auto texture = ReadPicture(assets, *cache, material->m_MainTexturePath);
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
