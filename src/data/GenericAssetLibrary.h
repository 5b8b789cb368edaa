#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "data/IAsset.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Vantor::Framework {

// An in-memory cache of assets by id. An asset that is not stored is
// downloaded (raw data of type U) and made (an asset of type T) once, however
// many callers ask for it meanwhile; the callers are then answered in the order
// they asked. Assets are shared with the callers; a missing asset is null.
template <class T, class U> class GenericAssetLibrary {
    static_assert(std::is_base_of_v<IAsset, T>, "assets implement IAsset");

public:
    using AssetPtr = std::shared_ptr<T>;
    using AssetCallback = std::function<void(AssetPtr)>;
    using DownloadSuccess = std::function<void(int, U)>;
    using DownloadError = std::function<void()>;
    using DownloadMethod = std::function<void(int, DownloadSuccess, DownloadError)>;
    using CreateMethod = std::function<void(U, AssetCallback)>;
    using AssetsCallback = std::function<void(std::optional<std::vector<AssetPtr>>)>;

    GenericAssetLibrary(DownloadMethod download, CreateMethod create,
                        std::function<void()> onAssetNotExists)
        : m_DownloadMethod(std::move(download)), m_CreateIAssetMethod(std::move(create)),
          m_OnAssetNotExists(std::move(onAssetNotExists)) {}
    // A library without a download method serves only assets added to it.
    GenericAssetLibrary(CreateMethod create, std::function<void()> onAssetNotExists)
        : m_CreateIAssetMethod(std::move(create)), m_OnAssetNotExists(std::move(onAssetNotExists)) {
    }
    GenericAssetLibrary(const GenericAssetLibrary&) = delete;
    GenericAssetLibrary& operator=(const GenericAssetLibrary&) = delete;

    // Where warnings and progress lines go; the running engine's log unless
    // one is given.
    void SetLog(Engine::Log* log) { m_Log = log; }

    // Waiting callbacks are dropped; a multiple request under way stays so.
    void Clear() {
        m_CallsDictionary.clear();
        m_AssetsDictionary.clear();
    }

    std::vector<AssetPtr> GetAllStoredAssets() const {
        std::vector<AssetPtr> assets;
        for (const auto& [id, asset] : m_AssetsDictionary)
            assets.push_back(asset);
        return assets;
    }

    // The stored assets of the ids, in id order; none when no id is given or
    // none of them is stored.
    std::optional<std::vector<AssetPtr>>
    GetStoredAssets(const std::optional<std::vector<int>>& assetIdList) const {
        if (!assetIdList || assetIdList->empty())
            return std::nullopt;
        std::vector<AssetPtr> assets;
        for (int id : *assetIdList)
            if (auto asset = GetStoredAsset(id))
                assets.push_back(std::move(asset));
        if (assets.empty())
            return std::nullopt;
        return assets;
    }

    AssetPtr GetStoredAsset(int assetId) const {
        auto it = m_AssetsDictionary.find(assetId);
        return it == m_AssetsDictionary.end() ? nullptr : it->second;
    }

    void GetAsset(int assetId, AssetCallback callback) {
        if (auto asset = GetStoredAsset(assetId)) {
            if (callback)
                callback(asset);
            return;
        }
        if (m_OnAssetNotExists)
            m_OnAssetNotExists();
        if (auto waiting = m_CallsDictionary.find(assetId); waiting != m_CallsDictionary.end()) {
            if (callback)
                waiting->second.push_back(std::move(callback));
            return;
        }
        if (!m_DownloadMethod) {
            // Nothing can fetch it: answer with none rather than wait forever.
            if (callback)
                callback(nullptr);
            return;
        }
        m_CallsDictionary[assetId].push_back(std::move(callback));
        std::weak_ptr<bool> alive = m_Alive;
        m_DownloadMethod(
            assetId,
            [this, alive, assetId](int, U data) {
                if (alive.lock())
                    OnDownloaded(assetId, std::move(data));
            },
            [this, alive, assetId]() {
                if (alive.lock())
                    OnDownloadError(assetId);
            });
    }

    void AddOrUpdateAsset(AssetPtr asset) {
        if (asset)
            m_AssetsDictionary[asset->Id()] = std::move(asset);
    }

    void AddOrUpdateAssets(const std::vector<AssetPtr>& assets) {
        for (const auto& asset : assets)
            AddOrUpdateAsset(asset);
    }

    void AddOrUpdateAsset(U data, const CreateMethod& createAssetDelegate) {
        if (!createAssetDelegate)
            return;
        std::weak_ptr<bool> alive = m_Alive;
        createAssetDelegate(std::move(data), [this, alive](AssetPtr asset) {
            if (alive.lock())
                AddOrUpdateAsset(std::move(asset));
        });
    }

    void AddOrUpdateAssets(std::vector<U> dataList, const CreateMethod& createAssetDelegate) {
        for (auto& data : dataList)
            AddOrUpdateAsset(std::move(data), createAssetDelegate);
    }

    // Fetches every id and answers once, when all have been handled, with the
    // stored assets among them. Refused (false) while another is under way.
    bool GetMultipleAssets(const std::optional<std::vector<int>>& assetIdList,
                           AssetsCallback callback) {
        if (m_DownloadAssetsInProgress)
            return false;
        if (!assetIdList) {
            if (callback)
                callback(std::nullopt);
            return true;
        }
        m_DownloadAssetsInProgress = true;
        m_DownloadedAssetCounter = 0;
        auto ids = std::make_shared<const std::vector<int>>(*assetIdList);
        auto shared = std::make_shared<AssetsCallback>(std::move(callback));
        std::weak_ptr<bool> alive = m_Alive;
        for (int id : *ids) {
            Info("Getting asset " + std::to_string(id));
            GetAsset(id, [this, alive, ids, shared](AssetPtr) {
                if (alive.lock())
                    CountHandled(*ids, *shared);
            });
        }
        return true;
    }

private:
    void CountHandled(const std::vector<int>& ids, const AssetsCallback& callback) {
        m_DownloadedAssetCounter += 1;
        if (m_DownloadedAssetCounter != static_cast<int>(ids.size()))
            return;
        // Cleared only after the callback: a request made from inside it is
        // one under way and is refused.
        std::weak_ptr<bool> alive = m_Alive;
        if (callback)
            callback(GetStoredAssets(ids));
        if (alive.lock())
            m_DownloadAssetsInProgress = false;
    }

    void OnDownloaded(int assetId, U data) {
        if (m_CreateIAssetMethod) {
            std::weak_ptr<bool> alive = m_Alive;
            m_CreateIAssetMethod(std::move(data), [this, alive, assetId](AssetPtr asset) {
                if (!alive.lock())
                    return;
                if (asset) {
                    asset->SetId(assetId);
                    m_AssetsDictionary[assetId] = std::move(asset);
                } else {
                    Info("---- null assest");
                }
                CallRegistredCallbacks(assetId);
            });
            return;
        }
        Info("---- null assest");
        CallRegistredCallbacks(assetId);
    }

    void OnDownloadError(int assetId) {
        if (Engine::Log* log = TheLog())
            log->Warning("OnGetAssetError id=" + std::to_string(assetId));
        CallRegistredCallbacks(assetId);
    }

    // Runs the id's waiting callbacks in order, including ones appended while
    // they run, then drops the list.
    void CallRegistredCallbacks(int assetId) {
        std::weak_ptr<bool> alive = m_Alive;
        for (std::size_t i = 0;; ++i) {
            auto waiting = m_CallsDictionary.find(assetId);
            if (waiting == m_CallsDictionary.end() || i >= waiting->second.size())
                break;
            AssetCallback callback = waiting->second[i];
            if (callback)
                callback(GetStoredAsset(assetId));
            if (!alive.lock())
                return;
        }
        m_CallsDictionary.erase(assetId);
    }

    void Info(const std::string& line) {
        if (Engine::Log* log = TheLog())
            log->Info(line);
    }
    Engine::Log* TheLog() const {
        if (m_Log)
            return m_Log;
        Engine::Runtime* runtime = Engine::Runtime::Current();
        return runtime ? &runtime->GetLog() : nullptr;
    }

    std::map<int, std::vector<AssetCallback>> m_CallsDictionary;
    std::map<int, AssetPtr> m_AssetsDictionary;
    DownloadMethod m_DownloadMethod;
    CreateMethod m_CreateIAssetMethod;
    std::function<void()> m_OnAssetNotExists;
    int m_DownloadedAssetCounter{0};
    bool m_DownloadAssetsInProgress{false};
    Engine::Log* m_Log{nullptr};
    // Callbacks handed out hold a weak copy, so an answer arriving after the
    // library is gone does nothing.
    std::shared_ptr<bool> m_Alive{std::make_shared<bool>(true)};
};

} // namespace Vantor::Framework
