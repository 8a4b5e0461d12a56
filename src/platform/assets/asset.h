#pragma once

#include "platform/core/object.h"

#include <string>

namespace Wistmoor::Platform
{

/// Data that exists once per run and outlives scenes: shared variables, channels, settings, clips.
class Asset : public Object
{
public:
    const std::string& name() const { return _name; }

    std::string LogName() const override { return "an asset"; }

    /// Called once every asset of the store is loaded and linked.
    virtual void OnLoaded() {}

private:
    friend class AssetStore;
    std::string _name;
};

} // namespace Wistmoor::Platform
