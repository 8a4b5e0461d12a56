#pragma once

#include "platform/assets/asset.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{
class Reflector;
}

namespace Wistmoor::MotionMatching
{

/// The animation clips the motion-matching database was made from, listed by clip name.
class AnimContainer : public Platform::Asset
{
public:
    /// Clip names, each also the name of the animation state that plays it.
    std::vector<std::string> animationClips;

    /// True when a clip of that exact name is listed.
    bool HasClip(const std::string& clipName) const;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor::MotionMatching
