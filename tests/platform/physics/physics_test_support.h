#pragma once

#include "platform/physics/physics.h"
#include "support/test_world.h"

#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// Counts the contact calls its object receives, and notes them in order as "Enter:Other".
class ContactLog : public Platform::Component
{
public:
    int enters = 0;
    int stays = 0;
    int exits = 0;
    int collisions = 0;
    std::vector<std::string> calls;
    Platform::Vector3 lastNormal;

    void OnTriggerEnter(Platform::Collider& other) override
    {
        ++enters;
        calls.push_back("Enter:" + other.name());
    }

    void OnTriggerStay(Platform::Collider& other) override
    {
        ++stays;
        calls.push_back("Stay:" + other.name());
    }

    void OnTriggerExit(Platform::Collider& other) override
    {
        ++exits;
        calls.push_back("Exit:" + other.name());
    }

    void OnCollisionEnter(const Platform::Collision& c) override
    {
        ++collisions;
        calls.push_back("Collision:" + c.collider->name());
        if (c.contactCount() > 0)
        {
            lastNormal = c.GetContact(0).normal;
        }
    }
};

/// A static box collider at `position` of full `size`.
inline Platform::BoxCollider& MakeBox(TestWorld& w, const std::string& name, Platform::Vector3 position,
                                      Platform::Vector3 size)
{
    Platform::GameObject& g = w.Create(name);
    g.transform().SetPosition(position);
    auto& box = g.AddComponent<Platform::BoxCollider>();
    box.size = size;
    return box;
}

/// A 40 × 1 × 40 floor whose top is at y = 0.
inline Platform::BoxCollider& MakeFloor(TestWorld& w)
{
    return MakeBox(w, "Floor", {0, -0.5f, 0}, {40, 1, 40});
}

/// A dynamic body with a capsule (radius 0.5, height 2) centred on its origin.
inline Platform::Rigidbody& MakeCapsuleBody(TestWorld& w, const std::string& name, Platform::Vector3 position)
{
    Platform::GameObject& g = w.Create(name);
    g.transform().SetPosition(position);
    auto& body = g.AddComponent<Platform::Rigidbody>();
    g.AddComponent<Platform::CapsuleCollider>();
    return body;
}

} // namespace Wistmoor::Testing
