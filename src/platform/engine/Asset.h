#pragma once

#include <string>

#include "platform/engine/Object.h"

namespace Engine {

// Base of loaded assets (settings assets, textures, audio clips). An asset
// field is an Engine::Ref<T> whose scene-file value is the asset's path,
// relative to the resources folder.
class Asset : public Object {
public:
    const std::string& Path() const { return m_Path; }
    void SetPath(std::string path) { m_Path = std::move(path); }

private:
    std::string m_Path;
};

} // namespace Engine
