/*
 * Builds assets from JSON and hands them out by name. LoadFolder and LoadText both turn their
 * input into pairs of text and source for LoadTexts. That first makes and registers the asset of
 * each valid entry, then reads the fields, so a link may point at an asset from any text of the
 * same call, and calls OnLoaded last. Links go through Find, which means their target has to be
 * registered before fields are read. Errors gather in _errors across calls, and each call logs
 * just the ones it added.
 */
#include "platform/assets/asset_store.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Wistmoor::Platform
{

namespace
{

// Assets may only link other assets.
class AssetLinkResolver : public LinkResolver
{
public:
    explicit AssetLinkResolver(const AssetStore& store)
        : _store(store)
    {
    }

    Object* ResolveLink(const std::string& link, std::string& error) override
    {
        // With position 0, rfind can match only at the very start, so this is a plain prefix test.
        if (link.rfind("asset:", 0) != 0)
        {
            error = "\"" + link + "\": an asset may only link other assets (\"asset:NAME\")";
            return nullptr;
        }
        // The prefix is six characters long: "asset:PlayerSpeed" looks up "PlayerSpeed".
        Asset* found = _store.Find(link.substr(6));
        if (found == nullptr)
        {
            error = "no asset named \"" + link.substr(6) + "\"";
        }
        return found;
    }

private:
    const AssetStore& _store;
};

// An asset that the store already owns but whose fields are still unread. The pointer does not own
// it, so the store must not be cleared between the two passes of LoadTexts.
struct PendingAsset
{
    Asset* asset;
    const TypeInfo* type;
    // The JSON entry without its "type" and "name".
    Json fields;
    std::string where;
};

} // namespace

AssetStore::AssetStore() = default;

AssetStore::~AssetStore() = default;

// Takes ownership even when it refuses: on false the new asset is destroyed with the parameter,
// and the earlier holder of the name stays.
bool AssetStore::Add(std::unique_ptr<Asset> asset, const std::string& name)
{
    if (name.empty() || _assets.count(name) != 0)
    {
        return false;
    }
    asset->_name = name;
    // Must come before the move below, which leaves `asset` null.
    _order.push_back(asset.get());
    _assets[name] = std::move(asset);
    return true;
}

Asset* AssetStore::Find(const std::string& name) const
{
    auto it = _assets.find(name);
    return it == _assets.end() ? nullptr : it->second.get();
}

// The list is a copy, but its pointers still belong to the store and dangle after Clear.
std::vector<Asset*> AssetStore::All() const
{
    return _order;
}

void AssetStore::Clear()
{
    _order.clear();
    _assets.clear();
}

bool AssetStore::LoadFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing folder is not an error: there is simply nothing to load.
    if (!fs::is_directory(folder, ec))
    {
        return true;
    }
    std::vector<fs::path> files;
    // The error_code overloads keep a failed step from throwing; the walk then ends with the files
    // found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        if (it->is_regular_file() && it->path().extension() == ".json")
        {
            files.push_back(it->path());
        }
    }
    // Directory order is unspecified. Sorting fixes the order of All and decides which of two
    // assets with the same name wins: the first.
    std::sort(files.begin(), files.end());
    // All files' assets are made first, so that links between files work whatever their order.
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file "ui/colors.json" below the folder is reported as
        // "resources/assets/ui/colors.json", with forward slashes on every platform.
        std::string source = "resources/assets/" + fs::relative(file, folder, ec).generic_string();
        texts.emplace_back(text.str(), source);
    }
    return LoadTexts(texts);
}

bool AssetStore::LoadTexts(const std::vector<std::pair<std::string, std::string>>& texts)
{
    // Errors before this index come from earlier calls and have been logged already.
    std::size_t firstError = _errors.size();
    bool ok = true;
    std::vector<PendingAsset> pending;
    auto collect = [&](const std::string& text, const std::string& source)
    {
        JsonParseResult parsed = ParseJson(text, source);
        if (!parsed.ok())
        {
            _errors.push_back(parsed.error);
            return false;
        }
        std::vector<Json> items;
        std::string stem = std::filesystem::path(source).stem().string();
        if (parsed.value.is_object() && parsed.value.contains("assets"))
        {
            if (!parsed.value["assets"].is_array())
            {
                _errors.push_back(source + ": \"assets\" must be an array");
                return false;
            }
            for (auto& item : parsed.value["assets"])
            {
                items.push_back(item);
            }
            // One file name cannot name a whole list, so each entry must bring its own. The empty
            // stem also makes `where` show an index, even for a list of one.
            stem.clear();
        }
        else
        {
            items.push_back(parsed.value);
        }
        bool fileOk = true;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            Json& item = items[i];
            // Until the name is known, the index tells entries apart: the third one of a list is
            // "assets[2]".
            std::string where =
                source + (items.size() > 1 || stem.empty() ? ": assets[" + std::to_string(i) + "]" : "");
            if (!item.is_object() || !item.contains("type") || !item["type"].is_string())
            {
                _errors.push_back(where + ": expected an object with a \"type\"");
                fileOk = false;
                continue;
            }
            std::string typeName = item["type"].get<std::string>();
            std::string name = stem;
            if (item.contains("name"))
            {
                if (!item["name"].is_string())
                {
                    _errors.push_back(where + ": field 'name': expected a text");
                    fileOk = false;
                    continue;
                }
                name = item["name"].get<std::string>();
            }
            if (name.empty())
            {
                _errors.push_back(where + ": every asset of a list needs a \"name\"");
                fileOk = false;
                continue;
            }
            where = source + ": asset '" + name + "'";
            const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
            if (type == nullptr || type->kind != TypeKind::Asset || !type->create)
            {
                _errors.push_back(where + ": unknown asset type \"" + typeName + "\"");
                fileOk = false;
                continue;
            }
            std::unique_ptr<Object> made = type->create();
            auto* asset = dynamic_cast<Asset*>(made.get());
            if (asset == nullptr)
            {
                _errors.push_back(where + ": \"" + typeName + "\" is not an asset type");
                fileOk = false;
                continue;
            }
            // `made` keeps ownership until the cast has succeeded, so an object of the wrong type
            // is freed on the error path above.
            made.release();
            std::unique_ptr<Asset> owned(asset);
            if (!Add(std::move(owned), name))
            {
                _errors.push_back(where + ": the name \"" + name + "\" is taken by another asset");
                fileOk = false;
                continue;
            }
            // Taken out so that the field loop below does not report them as unknown fields.
            item.erase("type");
            item.erase("name");
            pending.push_back(PendingAsset{asset, type, std::move(item), where});
        }
        return fileOk;
    };
    for (const auto& [text, source] : texts)
    {
        // collect stands first so that && cannot skip it: later texts still load after one has
        // failed.
        ok = collect(text, source) && ok;
    }
    AssetLinkResolver resolver(*this);
    for (PendingAsset& p : pending)
    {
        FieldReadContext ctx;
        ctx.resolver = &resolver;
        ctx.where = p.where;
        // A type with its own reader gets the whole entry at once and bypasses the field table.
        if (p.type->customRead)
        {
            if (!p.type->customRead(*p.asset, p.fields, ctx))
            {
                _errors.push_back(ctx.error.empty() ? p.where + ": invalid asset" : ctx.error);
                ok = false;
            }
            continue;
        }
        for (const auto& [key, value] : p.fields.items())
        {
            const FieldInfo* field = p.type->FindField(key);
            if (field == nullptr)
            {
                _errors.push_back(p.where + ": unknown field '" + key + "'");
                ok = false;
                // The first bad field ends this asset's reading. The asset stays in the store with
                // the fields read so far, and the other assets go on.
                break;
            }
            ctx.path = key;
            if (!field->read(*p.asset, value, ctx))
            {
                _errors.push_back(ctx.error);
                ok = false;
                break;
            }
        }
    }
    // Runs after all fields of this call are read, and also for assets whose reading failed, so
    // OnLoaded may meet fields that were never set.
    for (PendingAsset& p : pending)
    {
        p.asset->OnLoaded();
    }
    for (std::size_t i = firstError; i < _errors.size(); ++i)
    {
        Log::Error(_errors[i]);
    }
    return ok;
}

bool AssetStore::LoadText(const std::string& text, const std::string& source)
{
    return LoadTexts({{text, source}});
}

} // namespace Wistmoor::Platform
