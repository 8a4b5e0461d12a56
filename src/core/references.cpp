/*
 * Reads a reference from its three JSON forms and reports a reference whose variable link is
 * missing. ReadField stores where the reference came from, and ReportMissingVariable later puts
 * that place into its message when value() finds no variable.
 */
#include "core/references.h"

#include "platform/core/log.h"
#include "platform/reflection/field_codec.h"

namespace Wistmoor
{

template <class Value, class Var>
void BasicReference<Value, Var>::ReportMissingVariable() const
{
    // Reads come every frame; one message tells the designer what to fix without flooding the log.
    if (_reported)
    {
        return;
    }
    // Mutable, because value() is const and reaches this method on each read without a variable.
    _reported = true;
    Platform::Log::Error((_owner.empty() ? std::string("A reference") : _owner) +
                         ": UseUnique is false but no variable is linked; it reads 0. Link a variable or set "
                         "UseUnique.");
}

template <class Value, class Var>
bool BasicReference<Value, Var>::ReadField(const Platform::Json& j, BasicReference& out,
                                           Platform::FieldReadContext& ctx)
{
    // Work on a copy: a failed read leaves `out` untouched, and members the JSON omits keep their
    // earlier values. For example, {"UniqueValue": 2} changes the constant but not UseUnique.
    BasicReference read = out;
    read._owner = ctx.where + ", field '" + ctx.path + "'";
    // The copy brings the old flag along; clearing it lets the newly read reference report once
    // more.
    read._reported = false;
    if (j.is_number())
    {
        read.UseUnique = true;
        if (!Platform::FieldCodec<Value>::Read(j, read.UniqueValue, ctx))
        {
            return false;
        }
    }
    else if (j.is_string())
    {
        read.UseUnique = false;
        if (!Platform::FieldCodec<Platform::Ref<Var>>::Read(j, read.Variable, ctx))
        {
            return false;
        }
    }
    else if (j.is_object())
    {
        for (const auto& [key, value] : j.items())
        {
            Platform::FieldPathScope scope(ctx, key);
            bool ok;
            if (key == "UseUnique")
            {
                ok = Platform::FieldCodec<bool>::Read(value, read.UseUnique, ctx);
            }
            else if (key == "UniqueValue")
            {
                ok = Platform::FieldCodec<Value>::Read(value, read.UniqueValue, ctx);
            }
            else if (key == "Variable")
            {
                ok = Platform::FieldCodec<Platform::Ref<Var>>::Read(value, read.Variable, ctx);
            }
            else
            {
                ok = ctx.Fail("unknown member; a reference has \"UseUnique\", \"UniqueValue\" and \"Variable\"");
            }
            if (!ok)
            {
                return false;
            }
        }
    }
    else
    {
        return ctx.Expected("a number, \"asset:NAME\" or {\"UseUnique\", \"UniqueValue\", \"Variable\"}", j);
    }
    out = read;
    return true;
}

// The member bodies above are visible only here, so another value and variable pair needs its own
// instantiation line to link.
template class BasicReference<float, FloatVariable>;
template class BasicReference<std::int32_t, IntVariable>;

} // namespace Wistmoor
