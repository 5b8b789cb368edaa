#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/Asset.h"

namespace Engine {

class Log;

// Loads assets by path through loaders registered per asset type, and keeps
// them for the rest of the run (handles to them stay valid).
class Assets {
public:
    // Reads the file at `file` (already resolved) into a new asset; on failure
    // returns null and fills `error`.
    using Loader = std::function<std::unique_ptr<Asset>(const std::filesystem::path& file,
                                                        std::string& error)>;

    explicit Assets(Log& log) : m_Log(log) {}

    void SetRoot(std::filesystem::path root) { m_Root = std::move(root); }
    const std::filesystem::path& Root() const { return m_Root; }

    template <class T> void RegisterLoader(Loader loader) {
        m_Loaders[std::type_index(typeid(T))] = std::move(loader);
    }
    // An asset that is a JSON object of its fields (VisitFields), read in the
    // scene-file value format.
    template <class T> void RegisterJsonAsset() {
        RegisterLoader<T>([](const std::filesystem::path& file, std::string& error) {
            auto asset = std::make_unique<T>();
            if (!LoadJsonFields(*asset, file, error))
                return std::unique_ptr<Asset>();
            return std::unique_ptr<Asset>(std::move(asset));
        });
    }

    // Reads `assetPath` from `file` instead of from the resources folder (the
    // app's --settings option).
    void Remap(const std::string& assetPath, std::filesystem::path file);

    // The cached asset, or a newly loaded one; null (with `error`) when the type
    // has no loader, the file is missing or broken, or a cached asset of that
    // path has another type.
    Asset* Load(const std::type_info& type, const std::string& assetPath, std::string* error);
    template <class T> T* Load(const std::string& assetPath, std::string* error = nullptr) {
        return dynamic_cast<T*>(Load(typeid(T), assetPath, error));
    }
    // Adds an asset made in code under a path.
    Asset* Add(const std::string& assetPath, std::unique_ptr<Asset> asset);

    // The file an asset path reads from; empty for an unsafe path (absolute or
    // climbing out of the root).
    std::filesystem::path Resolve(const std::string& assetPath) const;

    // Reads a JSON object of fields into `target`; used by RegisterJsonAsset.
    static bool LoadJsonFields(Object& target, const std::filesystem::path& file,
                               std::string& error);

private:
    Log& m_Log;
    std::filesystem::path m_Root{"resources"};
    std::unordered_map<std::type_index, Loader> m_Loaders;
    std::map<std::string, std::filesystem::path> m_Remaps;
    std::map<std::string, std::unique_ptr<Asset>> m_Cache;
};

} // namespace Engine
