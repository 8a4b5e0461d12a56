#pragma once

#include "platform/assets/asset.h"

#include <cstdint>

namespace Wistmoor
{

namespace Platform
{
class Reflector;
}

/// A shared bool that several components read and write; it keeps its value across scene loads.
class BoolVariable : public Platform::Asset
{
public:
    bool value = false;

    static void Reflect(Platform::Reflector& r);
};

/// A shared float, such as the player's current speed in units per second.
class FloatVariable : public Platform::Asset
{
public:
    float value = 0;

    static void Reflect(Platform::Reflector& r);
};

/// A shared int, such as the player's movement state (0 idle, 1 sneak, 2 walk, 3 run).
class IntVariable : public Platform::Asset
{
public:
    std::int32_t value = 0;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor
