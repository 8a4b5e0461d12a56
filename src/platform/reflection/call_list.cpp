/*
 * Builds lists of calls from JSON or code and runs them later against live objects. ReadField and
 * AddCall look up the operation by name in the target's type information and store the method
 * found, so Invoke needs no lookup by name. Each call gets either its own fixed argument or the
 * payload given to Invoke. Errors in a file are reported through the read context, with the path
 * of the failing entry, while exceptions during a run are logged.
 */
#include "platform/reflection/call_list.h"

#include "platform/core/log.h"
#include "platform/reflection/field_codec.h"

namespace Wistmoor::Platform
{

namespace
{

// Reads the JSON value as the kind the method declares, not as the kind the JSON suggests, and
// sets out only on success.
bool ReadFixedArg(const Json& j, ArgKind kind, MethodArg& out, FieldReadContext& ctx)
{
    switch (kind)
    {
        // Even "arg": null is refused here, since the member itself is the mistake.
        case ArgKind::None:
            return ctx.Fail("the operation takes no argument; remove \"arg\"");
        case ArgKind::Bool:
        {
            bool b = false;
            if (!FieldCodec<bool>::Read(j, b, ctx))
            {
                return false;
            }
            out = b;
            return true;
        }
        case ArgKind::Int:
        {
            int i = 0;
            if (!FieldCodec<int>::Read(j, i, ctx))
            {
                return false;
            }
            out = i;
            return true;
        }
        case ArgKind::Float:
        {
            float f = 0;
            if (!FieldCodec<float>::Read(j, f, ctx))
            {
                return false;
            }
            out = f;
            return true;
        }
        case ArgKind::String:
        {
            std::string s;
            if (!FieldCodec<std::string>::Read(j, s, ctx))
            {
                return false;
            }
            out = s;
            return true;
        }
        case ArgKind::Object:
        {
            Ref<Object> o;
            if (!FieldCodec<Ref<Object>>::Read(j, o, ctx))
            {
                return false;
            }
            // A null link is accepted and gives a null object argument. The raw pointer does not
            // track the object's life, so ReadField also stores a Ref for a non-null one.
            out = o.get();
            return true;
        }
    }
    return false;
}

// A payload can feed an operation that takes the same kind, or a number of another kind.
bool PayloadFits(ArgKind payload, ArgKind wanted)
{
    if (wanted == ArgKind::None || payload == wanted)
    {
        return true;
    }
    // Bool counts as a number, so a Bool payload fits a Float operation. Texts and objects need an
    // exact match, and a list without a payload fits only operations without an argument.
    auto numeric = [](ArgKind k) { return k == ArgKind::Int || k == ArgKind::Float || k == ArgKind::Bool; };
    return numeric(payload) && numeric(wanted);
}

} // namespace

void CallList::Invoke(const MethodArg& payload) const
{
    // A call may change the list's owner; run over a copy.
    std::vector<BoundCall> calls = _calls;
    for (const BoundCall& c : calls)
    {
        // Looked up when its turn comes, so a target destroyed by an earlier call of the same run
        // is noticed.
        Object* target = c.target.get();
        if (target == nullptr || c.method == nullptr)
        {
            continue;
        }
        MethodArg fixedObject;
        if (c.hasFixedArg && std::holds_alternative<Object*>(c.fixedArg))
        {
            fixedObject = c.fixedObject.get();
        }
        // wasSet() tells an object argument that was given and may since be destroyed from one
        // that was null from the start. The first is read through the Ref, and all other fixed
        // arguments come straight from fixedArg.
        const MethodArg& arg = !c.hasFixedArg ? payload : (c.fixedObject.wasSet() ? fixedObject : c.fixedArg);
        // The try block sits inside the loop so that one throwing call does not stop those after
        // it.
        try
        {
            c.method->invoke(*target, arg);
        }
        catch (const std::exception& e)
        {
            Log::Exception("Response " + c.call + " on " + target->LogName() + " threw: " + e.what());
        }
    }
}

bool CallList::AddCall(Object& target, const std::string& call)
{
    const TypeInfo* info = TypeRegistry::Instance().Of(target);
    const MethodInfo* method = info != nullptr ? info->FindMethod(call) : nullptr;
    if (method == nullptr)
    {
        return false;
    }
    // The values follow the member order of BoundCall, so reordering that struct means changing
    // this line. The payload kind is not compared with the method's argument here; that match is
    // left to the caller.
    _calls.push_back(BoundCall{Ref<Object>(target), call, false, {}, method, {}});
    return true;
}

bool CallList::AddCall(Object& target, const std::string& call, const MethodArg& fixedArg)
{
    if (!AddCall(target, call))
    {
        return false;
    }
    // The other overload has just appended the call, so back() is the entry to complete.
    _calls.back().hasFixedArg = true;
    _calls.back().fixedArg = fixedArg;
    if (auto* const* object = std::get_if<Object*>(&fixedArg); object != nullptr && *object != nullptr)
    {
        _calls.back().fixedObject = Ref<Object>(*object);
    }
    return true;
}

bool CallList::ReadField(const Json& j, CallList& out, FieldReadContext& ctx)
{
    if (j.is_null())
    {
        out._calls.clear();
        return true;
    }
    if (!j.is_array())
    {
        return ctx.Expected("a list of calls [{\"target\": ..., \"call\": ..., \"arg\": ...}]", j);
    }
    // Collected apart from the list, so an error in a later entry leaves the previous calls of out
    // untouched.
    std::vector<BoundCall> calls;
    for (std::size_t i = 0; i < j.size(); ++i)
    {
        FieldPathScope scope(ctx, "[" + std::to_string(i) + "]");
        const Json& item = j[i];
        if (!item.is_object())
        {
            return ctx.Expected("a call {\"target\": ..., \"call\": ...}", item);
        }
        for (const auto& [key, value] : item.items())
        {
            if (key != "target" && key != "call" && key != "arg")
            {
                return ctx.Fail("unknown member '" + key + "' (a call has \"target\", \"call\" and \"arg\")");
            }
        }
        BoundCall call;
        {
            // The inner block ends this scope before "call" is added to the path. For entry 1 of a
            // field onOpen, the path is "onOpen[1].target" here and "onOpen[1].call" afterwards.
            FieldPathScope targetScope(ctx, "target");
            if (!item.contains("target") || !FieldCodec<Ref<Object>>::Read(item["target"], call.target, ctx))
            {
                // A failed read has already recorded its own error, so the general message is for
                // a missing member.
                return ctx.error.empty() ? ctx.Fail("a call needs a \"target\"") : false;
            }
            // A JSON null reads successfully as an empty link, and the type lookup below
            // dereferences the target.
            if (!call.target)
            {
                return ctx.Fail("a call needs a target");
            }
        }
        FieldPathScope callScope(ctx, "call");
        if (!item.contains("call") || !item["call"].is_string())
        {
            return ctx.Fail("expected the name of an operation");
        }
        call.call = item["call"].get<std::string>();
        const TypeInfo* info = TypeRegistry::Instance().Of(*call.target.get());
        call.method = info != nullptr ? info->FindMethod(call.call) : nullptr;
        if (call.method == nullptr)
        {
            return ctx.Fail("the target has no operation \"" + call.call + "\"" +
                            (info != nullptr ? " (" + info->name + ")" : ""));
        }
        if (item.contains("arg"))
        {
            call.hasFixedArg = true;
            if (!ReadFixedArg(item["arg"], call.method->arg, call.fixedArg, ctx))
            {
                return false;
            }
            if (auto* const* object = std::get_if<Object*>(&call.fixedArg); object != nullptr && *object != nullptr)
            {
                call.fixedObject = Ref<Object>(*object);
            }
        }
        else if (!PayloadFits(out._payload, call.method->arg))
        {
            return ctx.Fail("\"" + call.call + "\" takes " + ArgKindName(call.method->arg) + " but this list passes " +
                            ArgKindName(out._payload) + "; give a fixed \"arg\"");
        }
        calls.push_back(std::move(call));
    }
    // Replaces the calls only; the payload kind stays as the constructor set it.
    out._calls = std::move(calls);
    return true;
}

} // namespace Wistmoor::Platform
