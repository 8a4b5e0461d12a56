/*
 * Translates between layer names, layer numbers and bit masks, with one fixed table behind every
 * lookup. The two ways to build a mask from names differ: GetMask skips a name it does not know,
 * while LayerMask::ReadField fails on it.
 */
#include "platform/scene/layers.h"

#include "platform/reflection/field_codec.h"

#include <array>

namespace Wistmoor::Platform
{

namespace
{

const std::array<const char*, 32>& LayerNames()
{
    // The 32 layer slots, read by number.
    // clang-format off
    static const std::array<const char*, 32> names = {
        "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Player", "Enemies", "Ground",
        "Interactable", "Wall", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    // clang-format on
    return names;
}

} // namespace

int Layers::NameToLayer(const std::string& name)
{
    const auto& names = LayerNames();
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        // An empty name is refused outright, so it can never resolve to a slot that has no name.
        if (!name.empty() && name == names[i])
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string Layers::LayerToName(int layer)
{
    if (layer < 0 || layer >= 32)
    {
        return "";
    }
    return LayerNames()[static_cast<std::size_t>(layer)];
}

int Layers::GetMask(std::initializer_list<const char*> names)
{
    int mask = 0;
    for (const char* n : names)
    {
        int layer = NameToLayer(n);
        if (layer >= 0)
        {
            // One bit per layer: "Player" (8) and "Wall" (12) give 256 + 4096 = 4352.
            mask |= 1 << layer;
        }
    }
    return mask;
}

bool LayerMask::ReadField(const Json& j, LayerMask& out, FieldReadContext& ctx)
{
    if (j.is_number_integer())
    {
        // Read as 64 bits and then narrowed, so a mask written unsigned also fits: 4294967295
        // becomes -1, which has all 32 bits set.
        out.value = static_cast<int>(j.get<std::int64_t>());
        return true;
    }
    if (!j.is_array())
    {
        return ctx.Expected("a layer mask: a number or an array of layer names", j);
    }
    int mask = 0;
    for (const auto& item : j)
    {
        if (!item.is_string())
        {
            return ctx.Expected("a layer name", item);
        }
        int layer = Layers::NameToLayer(item.get<std::string>());
        if (layer < 0)
        {
            return ctx.Fail("unknown layer \"" + item.get<std::string>() + "\"");
        }
        mask |= 1 << layer;
    }
    // Written only after the whole array was read, so a bad name leaves the old value; an empty
    // array gives the empty mask.
    out.value = mask;
    return true;
}

} // namespace Wistmoor::Platform
