/*
 * Turns asset paths into loaded objects that the cache owns. A load looks in the cache first, then
 * finds the loader for the type, resolves the path to a file, runs the loader and stores the
 * result through the same step that registers assets made in code. Failures are logged and come
 * back as null.
 */
#include "platform/engine/Assets.h"

#include "platform/engine/SceneFieldReader.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"

namespace Engine {

void Assets::Remap(const std::string& assetPath, std::filesystem::path file) {
    m_Remaps[assetPath] = std::move(file);
    m_Cache.erase(assetPath); // the next load reads the new file
}

std::filesystem::path Assets::Resolve(const std::string& assetPath) const {
    // A remapped path returns before the relative-path check, so its file may lie outside the
    // root.
    if (auto it = m_Remaps.find(assetPath); it != m_Remaps.end())
        return it->second;
    if (!IsSafeRelativePath(assetPath))
        return {};
    return m_Root / assetPath;
}

Asset* Assets::Load(const std::type_info& type, const std::string& assetPath, std::string* error) {
    auto fail = [&](std::string message) -> Asset* {
        m_Log.Error("Cannot load asset '" + assetPath + "': " + message);
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    // The cache is searched before the loaders, so an asset added in code needs no loader. The
    // types must match exactly: asking for a base class of the cached asset fails.
    if (auto it = m_Cache.find(assetPath); it != m_Cache.end()) {
        Asset* cached = it->second.get();
        if (std::type_index(typeid(*cached)) != std::type_index(type))
            return fail("already loaded as another type");
        return cached;
    }
    auto loader = m_Loaders.find(std::type_index(type));
    if (loader == m_Loaders.end())
        return fail("no loader for this asset type");
    auto file = Resolve(assetPath);
    if (file.empty())
        return fail("the path is not a safe relative path");
    std::string why;
    auto asset = loader->second(file, why);
    if (!asset)
        return fail(why.empty() ? file.string() + ": cannot be read" : why);
    return Add(assetPath, std::move(asset));
}

Asset* Assets::Add(const std::string& assetPath, std::unique_ptr<Asset> asset) {
    asset->SetPath(assetPath);
    // A name set by the loader wins; otherwise "audio/click.wav" is named "click".
    if (asset->Name().empty())
        asset->SetName(std::filesystem::path(assetPath).stem().string());
    // Taken before the move, which leaves `asset` null.
    Asset* raw = asset.get();
    m_Cache[assetPath] = std::move(asset);
    return raw;
}

bool Assets::LoadJsonFields(Object& target, const std::filesystem::path& file, std::string& error) {
    auto text = ReadWholeFile(file);
    if (!text) {
        error = file.string() + ": cannot be read";
        return false;
    }
    Json json;
    std::string why;
    if (!ParseJson(*text, json, why)) {
        error = file.string() + ": not valid JSON: " + why;
        return false;
    }
    SceneFieldReader reader;
    if (!reader.Read(json, [&](FieldVisitor& v) { target.VisitFields(v); })) {
        error = file.string() + ": " + reader.ErrorPath() + ": " + reader.Error();
        return false;
    }
    return true;
}

} // namespace Engine
