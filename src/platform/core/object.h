#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Wistmoor::Platform
{

class Object;

/// Shared between an object and every `Ref` to it; cleared when the object is destroyed.
struct LifeToken
{
    Object* target = nullptr;
};

/// The base of everything a `Ref` can point at: game objects, components and assets.
class Object
{
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// A number unique among the objects of this run, in creation order.
    std::uint64_t instanceId() const { return _instanceId; }

    const std::shared_ptr<LifeToken>& lifeToken() const { return _life; }

    /// True from the moment a destroy was requested until the object is gone.
    bool destroyRequested() const { return _destroyRequested; }

    /// How log messages name the object: "'guard1'" for a scene object or one of its components.
    virtual std::string LogName() const { return "an object"; }

protected:
    friend class Scene;
    bool _destroyRequested = false;

private:
    std::shared_ptr<LifeToken> _life;
    std::uint64_t _instanceId;
};

/// A non-owning link to an object that reads as empty once the object is destroyed.
template <class T>
class Ref
{
public:
    Ref() = default;

    Ref(std::nullptr_t) {}

    Ref(T* target)
    {
        if (target != nullptr)
        {
            _life = static_cast<const Object*>(target)->lifeToken();
            _target = target;
        }
    }

    Ref(T& target)
        : Ref(&target)
    {
    }

    template <class U>

    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : Ref(other.get())
    {
    }

    /// The target, or null when none was set or it has been destroyed.
    T* get() const { return _life && _life->target != nullptr ? _target : nullptr; }

    explicit operator bool() const { return get() != nullptr; }

    T* operator->() const { return get(); }

    T& operator*() const { return *get(); }

    void reset()
    {
        _life.reset();
        _target = nullptr;
    }

    /// True when a target was set, even if it has been destroyed since (a dangling link in a scene).
    bool wasSet() const { return _life != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::shared_ptr<LifeToken> _life;
    T* _target = nullptr;
};

} // namespace Wistmoor::Platform
