/*
 * Limits the spot angle and registers the light with its fields, animatable floats and enum names,
 * all during static initialisation.
 */
#include "platform/render/light.h"

#include "platform/reflection/type_registry.h"
#include "platform/render/color_properties.h"

#include <cmath>

namespace Wistmoor::Platform
{

void Light::SetSpotAngle(float degrees)
{
    // NaN would pass through both comparisons below unchanged, so it is dropped and the previous
    // angle stays.
    if (std::isnan(degrees))
    {
        return;
    }
    spotAngle = degrees < 1 ? 1.0f : (degrees > 179 ? 179.0f : degrees);
}

void Light::Reflect(Reflector& r)
{
    r.Field("lightType", &Light::type);
    r.Field("color", &Light::color);
    r.Field("intensity", &Light::intensity);
    r.Field("range", &Light::range);
    r.Field("spotAngle", &Light::spotAngle);
    r.Field("shadows", &Light::shadows);
    // Animated values go through the setters, so a clip that drives spotAngle to 200 leaves it at
    // 179.
    r.FloatProperty("intensity", &Light::GetIntensity, &Light::SetIntensity);
    r.FloatProperty("range", &Light::GetRange, &Light::SetRange);
    r.FloatProperty("spotAngle", &Light::GetSpotAngle, &Light::SetSpotAngle);
    // Adds color.r, color.g, color.b and color.a, which write straight into the member.
    AddColorProperties<Light>(r, "color", [](Light& l) { return &l.color; });
    r.Method("SetIntensity", &Light::SetIntensity);
}

namespace
{

// The constant exists so that the lambda runs at start-up; the numbers paired with the names must
// match the enumerators' values.
[[maybe_unused]] const bool enumNames = []
{
    TypeRegistry::Instance().RegisterEnumNames<LightType>({{"Spot", 0}, {"Directional", 1}, {"Point", 2}});
    TypeRegistry::Instance().RegisterEnumNames<LightShadows>({{"None", 0}, {"Hard", 1}, {"Soft", 2}});
    return true;
}();

} // namespace

WISTMOOR_REGISTER_COMPONENT(Light);

} // namespace Wistmoor::Platform
