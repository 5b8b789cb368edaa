#pragma once

namespace Vantor::Framework {

// An asset that a GenericAssetLibrary keeps under its integer id.
class IAsset {
public:
    virtual ~IAsset() = default;
    virtual int Id() const = 0;
    virtual void SetId(int id) = 0;
};

} // namespace Vantor::Framework
