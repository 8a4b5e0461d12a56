#pragma once

#include "platform/assets/asset.h"
#include "platform/core/json.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

/// Owns the run's assets, loaded from JSON files under resources/assets.
///
/// A file holds one asset ({"type": "FloatVariable", "name": "PlayerSpeed", "value": 0}; the name defaults to the
/// file name) or several ({"assets": [...]}). Assets may link each other with "asset:NAME".
class AssetStore
{
public:
    AssetStore();
    ~AssetStore();

    /// Loads every *.json file below `folder` (recursively, in name order); errors name file and field.
    /// Returns false when any file failed; the good files are still loaded.
    bool LoadFolder(const std::string& folder);

    /// Loads assets from JSON text as if it were the file `source`.
    bool LoadText(const std::string& text, const std::string& source);

    /// The errors of the latest loads.
    const std::vector<std::string>& errors() const { return _errors; }

    /// The asset of that name, or null.
    Asset* Find(const std::string& name) const;

    template <class T>
    T* Find(const std::string& name) const
    {
        return dynamic_cast<T*>(Find(name));
    }

    /// Makes an asset in code (tests, tools); null when the name is taken.
    template <class T>
    T* Create(const std::string& name)
    {
        auto asset = std::make_unique<T>();
        T* raw = asset.get();
        return Add(std::move(asset), name) ? raw : nullptr;
    }

    /// Every asset, in load order.
    std::vector<Asset*> All() const;

    void Clear();

private:
    bool Add(std::unique_ptr<Asset> asset, const std::string& name);
    bool LoadTexts(const std::vector<std::pair<std::string, std::string>>& texts);

    std::map<std::string, std::unique_ptr<Asset>> _assets;
    std::vector<Asset*> _order;
    std::vector<std::string> _errors;
};

} // namespace Wistmoor::Platform
