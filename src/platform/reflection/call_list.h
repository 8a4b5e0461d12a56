#pragma once

#include "platform/core/json.h"
#include "platform/core/object.h"
#include "platform/reflection/method_arg.h"
#include "platform/reflection/type_registry.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

struct FieldReadContext;

/// One bound call of a response list: an operation of a target, with a fixed argument or the raised payload.
struct BoundCall
{
    Ref<Object> target;
    std::string call;
    /// Without a fixed argument the call receives the payload the list is invoked with.
    bool hasFixedArg = false;
    MethodArg fixedArg;
    const MethodInfo* method = nullptr;
    /// A fixed object argument is held here, so that a destroyed one is passed as null, never as a dangling pointer.
    Ref<Object> fixedObject;
};

/// A scene-configured, ordered list of calls to public operations of components, game objects or assets.
///
/// In a file: [{"target": "obj:door/Animator", "call": "Play", "arg": "Open"}, ...]; "arg" is optional.
class CallList
{
public:
    explicit CallList(ArgKind payload = ArgKind::None)
        : _payload(payload)
    {
    }

    /// Runs every call in order; a call whose target is gone is skipped.
    void Invoke(const MethodArg& payload = {}) const;

    /// Adds a call in code; false (and nothing added) when the target has no such operation.
    bool AddCall(Object& target, const std::string& call);

    bool AddCall(Object& target, const std::string& call, const MethodArg& fixedArg);

    bool empty() const { return _calls.empty(); }

    std::size_t size() const { return _calls.size(); }

    const std::vector<BoundCall>& calls() const { return _calls; }

    void Clear() { _calls.clear(); }

    /// The kind of payload the list passes on to calls without a fixed argument.
    ArgKind payloadKind() const { return _payload; }

    static bool ReadField(const Json& j, CallList& out, FieldReadContext& ctx);

private:
    ArgKind _payload;
    std::vector<BoundCall> _calls;
};

} // namespace Wistmoor::Platform
