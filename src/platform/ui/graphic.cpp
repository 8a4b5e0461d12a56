/*
 * Works out the colour an interface element is drawn with and exposes the fields of graphics,
 * texts and images by name. Colour channels are also registered as separate float properties, so
 * each can be driven alone.
 */
#include "platform/ui/graphic.h"

#include "platform/reflection/type_registry.h"
#include "platform/ui/canvas_group.h"

namespace Wistmoor::Platform
{

Color Graphic::drawColor() const
{
    // Works on a copy, so the group fade never accumulates in the stored colour: alpha 0.8 under a
    // group of 0.5 draws at 0.4 on each call.
    Color c = color;
    c.a *= CanvasGroup::EffectiveAlpha(gameObject());
    return c;
}

void Graphic::Reflect(Reflector& r)
{
    r.Field("color", &Graphic::color);
    r.Field("raycastTarget", &Graphic::raycastTarget);
    r.FloatProperty("color.r", &Graphic::GetColorR, &Graphic::SetColorR);
    r.FloatProperty("color.g", &Graphic::GetColorG, &Graphic::SetColorG);
    r.FloatProperty("color.b", &Graphic::GetColorB, &Graphic::SetColorB);
    r.FloatProperty("color.a", &Graphic::GetColorA, &Graphic::SetColorA);
}

void Text::Reflect(Reflector& r)
{
    // Reflect is static, so the base fields are registered only because of this explicit call.
    Graphic::Reflect(r);
    r.Field("text", &Text::text);
    r.Field("fontSize", &Text::fontSize);
    r.Field("alignment", &Text::alignment);
    r.Method("SetText", &Text::SetText);
}

void Image::Reflect(Reflector& r)
{
    Graphic::Reflect(r);
    r.Field("sprite", &Image::sprite);
}

namespace
{

[[maybe_unused]] const bool alignmentNames = []
{
    // The numbers must follow the declaration order of TextAnchor; reordering the enum without
    // this table would attach names to the wrong anchors.
    TypeRegistry::Instance().RegisterEnumNames<TextAnchor>({{"UpperLeft", 0},
                                                            {"UpperCenter", 1},
                                                            {"UpperRight", 2},
                                                            {"MiddleLeft", 3},
                                                            {"MiddleCenter", 4},
                                                            {"MiddleRight", 5},
                                                            {"LowerLeft", 6},
                                                            {"LowerCenter", 7},
                                                            {"LowerRight", 8}});
    return true;
}();

} // namespace

WISTMOOR_REGISTER_COMPONENT(Text);
WISTMOOR_REGISTER_COMPONENT(Image);

} // namespace Wistmoor::Platform
