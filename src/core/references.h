#pragma once

#include "core/shared_variables.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

#include <cstdint>
#include <string>

namespace Wistmoor
{

namespace Platform
{
struct FieldReadContext;
}

/// A setting that is either its own constant or a link to a shared variable.
///
/// In a file: a bare number (its own constant), "asset:NAME" (a shared variable), or
/// {"UseUnique": bool, "UniqueValue": number, "Variable": "asset:NAME"}.
template <class Value, class Var>
class BasicReference
{
public:
    /// True: the constant is used; false: the linked variable.
    bool UseUnique = true;
    Value UniqueValue = 0;
    Platform::Ref<Var> Variable;

    BasicReference() = default;

    BasicReference(Value constant)
        : UniqueValue(constant)
    {
    }

    /// The constant, or the variable's value at this moment; a missing variable is reported once and reads 0.
    Value value() const
    {
        if (UseUnique)
        {
            return UniqueValue;
        }
        if (auto* v = Variable.get())
        {
            return v->value;
        }
        ReportMissingVariable();
        return 0;
    }

    /// Names the reference in messages: the file, object, component and field it was read from.
    const std::string& owner() const { return _owner; }

    void SetOwner(std::string owner) { _owner = std::move(owner); }

    static bool ReadField(const Platform::Json& j, BasicReference& out, Platform::FieldReadContext& ctx);

private:
    void ReportMissingVariable() const;

    std::string _owner;
    mutable bool _reported = false;
};

using FloatReference = BasicReference<float, FloatVariable>;
using IntReference = BasicReference<std::int32_t, IntVariable>;

extern template class BasicReference<float, FloatVariable>;
extern template class BasicReference<std::int32_t, IntVariable>;

} // namespace Wistmoor
