#pragma once

#include "platform/core/json.h"

#include <initializer_list>
#include <string>

namespace Wistmoor::Platform
{

struct FieldReadContext;

/// The 32 object layers and their names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI",
/// 8 "Player", 9 "Enemies", 10 "Ground", 11 "Interactable", 12 "Wall".
class Layers
{
public:
    /// The layer of a name, or -1 when no layer has it.
    static int NameToLayer(const std::string& name);

    /// The name of a layer, or "" for an unnamed one.
    static std::string LayerToName(int layer);

    /// A mask with the bits of the named layers; unknown names are left out.
    static int GetMask(std::initializer_list<const char*> names);
};

/// A set of layers, read from a file as a number or an array of layer names.
struct LayerMask
{
    int value = 0;

    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1 << layer)) != 0; }

    static bool ReadField(const Json& j, LayerMask& out, FieldReadContext& ctx);
};

} // namespace Wistmoor::Platform
