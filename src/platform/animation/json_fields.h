#pragma once

// Readers shared by the clip, controller and timeline formats: each names the member it reads through `ctx`.

#include "platform/animation/animation_clip.h"
#include "platform/core/json.h"
#include "platform/reflection/field_codec.h"

#include <initializer_list>
#include <string>

namespace Wistmoor::Platform::AnimationFormat
{

/// Fails on the first member not in `known`, listing the ones that are.
bool OnlyMembers(const Json& j, std::initializer_list<const char*> known, FieldReadContext& ctx);

/// Reads an optional finite number; a missing member leaves `out` as it is.
bool Number(const Json& j, const char* name, float& out, FieldReadContext& ctx);

/// Reads an optional text; a missing member leaves `out` as it is.
bool Text(const Json& j, const char* name, std::string& out, FieldReadContext& ctx);

/// Reads a bool, number or text as an argument of an operation called by name.
bool Arg(const Json& j, MethodArg& out, FieldReadContext& ctx);

/// Reads keys [[time, v...], ...] with `width` values each (1 float, 3 vector, 4 rotation: Euler or x,y,z,w).
bool CurveKeys(const Json& keys, int width, AnimationCurve& curve, FieldReadContext& ctx);

} // namespace Wistmoor::Platform::AnimationFormat
