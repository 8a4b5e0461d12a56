/*
 * Gives tests a component that logs its engine calls in a journal shared with other recorders, so
 * that order across objects can be compared. The journal is held by reference and is written to
 * even in OnDestroy, so it must outlive the world.
 */
#pragma once

#include "platform/engine/engine.h"
#include "platform/scene/component.h"

#include <functional>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// A component that writes every engine call it receives into a shared journal: "Name.Hook@frame".
class Recorder : public Platform::Component
{
public:
    explicit Recorder(std::vector<std::string>& journal, std::string label = "")
        : _journal(journal)
        , _label(std::move(label))
    {
    }

    std::function<void(Recorder&)> onUpdate;
    // On an active object Awake runs inside AddComponent, so a callback assigned after that is too
    // late unless the object is still inactive.
    std::function<void(Recorder&)> onAwake;

    void Awake() override
    {
        Note("Awake");
        if (onAwake)
        {
            onAwake(*this);
        }
    }

    void OnEnable() override { Note("OnEnable"); }

    void OnDisable() override { Note("OnDisable"); }

    void Start() override { Note("Start"); }

    void FixedUpdate() override { Note("FixedUpdate"); }

    void Update() override
    {
        Note("Update");
        if (onUpdate)
        {
            onUpdate(*this);
        }
    }

    void LateUpdate() override { Note("LateUpdate"); }

    void OnDestroy() override { Note("OnDestroy"); }

    void Note(const std::string& what)
    {
        // Without a label the object's current name is used.
        _journal.push_back((_label.empty() ? name() : _label) + "." + what + "@" + std::to_string(time().frameCount()));
    }

private:
    std::vector<std::string>& _journal;
    std::string _label;
};

} // namespace Wistmoor::Testing
