#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "render/renderer_state.h"

#include <algorithm>

namespace Wistmoor::Render
{

using namespace Wistmoor::Platform;

namespace
{

// clang-format off
const Color sliderTrack{0.08f, 0.1f, 0.16f, 0.85f};
const Color sliderFill{0.86f, 0.7f, 0.38f, 1};
const Color sliderHandle{0.96f, 0.94f, 0.88f, 1};
const Color chosenFrame{0.95f, 0.78f, 0.35f, 1};
const Color fieldText{0.08f, 0.08f, 0.1f, 1};

// clang-format on

void AppendRect(const ScreenRect& r, Color c, std::vector<FlatVertex>& out)
{
    const FlatVertex a{r.x, r.y, 0, 0, 0, c.r, c.g, c.b, c.a};
    const FlatVertex b{r.x + r.width, r.y, 0, 1, 0, c.r, c.g, c.b, c.a};
    const FlatVertex d{r.x + r.width, r.y + r.height, 0, 1, 1, c.r, c.g, c.b, c.a};
    const FlatVertex e{r.x, r.y + r.height, 0, 0, 1, c.r, c.g, c.b, c.a};
    out.insert(out.end(), {a, b, d, a, d, e});
}

/// The four edges of `r`, `thickness` pixels wide, inside it.
void AppendFrame(const ScreenRect& r, float thickness, Color c, std::vector<FlatVertex>& out)
{
    const float t = std::min({thickness, r.width * 0.5f, r.height * 0.5f});
    AppendRect({r.x, r.y, r.width, t}, c, out);
    AppendRect({r.x, r.y + r.height - t, r.width, t}, c, out);
    AppendRect({r.x, r.y + t, t, r.height - 2 * t}, c, out);
    AppendRect({r.x + r.width - t, r.y + t, t, r.height - 2 * t}, c, out);
}

Color Times(Color c, Color tint, float alpha)
{
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * alpha};
}

Color Tinted(const Graphic& graphic)
{
    Color c = graphic.drawColor();
    if (const auto* selectable = graphic.gameObject().GetComponent<Selectable>())
    {
        c = Times(c, selectable->currentTint(), 1);
    }
    return c;
}

/// Switches between flat rectangles (mode 0), glyphs (1) and textured images (2), sending a batch out whenever the
/// kind or the texture changes; the order between elements is kept.
class InterfaceBatch
{
public:
    InterfaceBatch(Program& flat, FlatBatch& batch, GLuint white, std::vector<FlatVertex>& scratch)
        : _flat(flat)
        , _batch(batch)
        , _white(white)
        , _scratch(scratch)
    {
    }

    std::vector<FlatVertex>& Use(int mode, GLuint texture)
    {
        if (mode != _mode || texture != _texture)
        {
            Flush();
            _mode = mode;
            _texture = texture;
        }
        return _scratch;
    }

    void Flush()
    {
        if (!_scratch.empty())
        {
            _flat.Set("uMode", _mode);
            glBindTexture(GL_TEXTURE_2D, _texture != 0 ? _texture : _white);
            _batch.Draw(_scratch, GL_TRIANGLES);
            _scratch.clear();
        }
    }

private:
    Program& _flat;
    FlatBatch& _batch;
    GLuint _white;
    std::vector<FlatVertex>& _scratch;
    int _mode = -1;
    GLuint _texture = 0;
};

/// Lays `text` out in `r` by its anchor: wrapped to the width, the block placed by row, each line by column.
void AppendText(InterfaceBatch& out, const Font& font, const std::string& text, const ScreenRect& r,
                TextAnchor alignment, float size, Color color)
{
    std::vector<FlatVertex>& glyphs = out.Use(1, font.texture());
    const std::vector<std::string> lines = font.Wrap(text, size, r.width);
    const float lineHeight = font.LineHeight(size);
    const float block = lineHeight * static_cast<float>(lines.size());
    const int anchor = static_cast<int>(alignment);
    const int column = anchor % 3;
    const int row = anchor / 3;
    // Rows: upper, middle, lower; the first baseline sits one ascent below the block's top.
    float top = r.y + r.height;
    if (row == 1)
    {
        top = r.y + (r.height + block) * 0.5f;
    }
    else if (row == 2)
    {
        top = r.y + block;
    }
    float baseline = top - font.Ascent(size);
    for (const std::string& line : lines)
    {
        const float w = font.Width(line, size);
        const float x = column == 0 ? r.x : (column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w);
        font.AppendLine(line, x, baseline, size, color, glyphs);
        baseline -= lineHeight;
    }
}

/// A slider: the track across the middle of its rectangle, the fill up to its value and a handle at the value.
void AppendSlider(InterfaceBatch& out, const Slider& slider, const ScreenRect& r, float alpha)
{
    std::vector<FlatVertex>& flat = out.Use(0, 0);
    const Color tint = slider.currentTint();
    const float trackHeight = std::max(4.0f, r.height * 0.3f);
    const ScreenRect track{r.x, r.y + (r.height - trackHeight) * 0.5f, r.width, trackHeight};
    const float handle = r.height * 0.9f;
    // The handle's centre travels the track less half a handle at each end, so it never sticks out.
    const float travel = std::max(0.0f, r.width - handle);
    const float centre = r.x + handle * 0.5f + travel * slider.normalizedValue();
    AppendRect(track, Times(sliderTrack, tint, alpha), flat);
    AppendRect({track.x, track.y, centre - track.x, track.height}, Times(sliderFill, tint, alpha), flat);
    AppendRect({centre - handle * 0.5f, r.y + (r.height - handle) * 0.5f, handle, handle},
               Times(sliderHandle, tint, alpha), flat);
}

/// A text field's text, left in its box with a margin, and the caret after it while the field has the focus.
void AppendFieldText(InterfaceBatch& out, const Font& font, const InputField& field, const ScreenRect& r, float scale,
                     float alpha)
{
    const float margin = 10 * scale;
    const float size = std::min(24 * scale, r.height * 0.7f);
    const ScreenRect inner{r.x + margin, r.y, std::max(0.0f, r.width - 2 * margin), r.height};
    const Color color = Times(fieldText, field.currentTint(), alpha);
    if (!field.text.empty())
    {
        AppendText(out, font, field.text, inner, TextAnchor::MiddleLeft, size, color);
    }
    if (field.isFocused())
    {
        const float x = std::min(inner.x + font.Width(field.text, size) + 2 * scale, r.x + r.width - margin);
        AppendRect({x, r.y + (r.height - size) * 0.5f, std::max(1.0f, 2 * scale), size}, color, out.Use(0, 0));
    }
}

// A frame around the element the keys or the pad have the focus on, so that the player sees what A or Enter clicks.
void AppendFocusFrame(const UISystem* ui, std::vector<FlatVertex>& out)
{
    const Selectable* focus = ui != nullptr ? ui->focused() : nullptr;
    const RectTransform* rect = focus != nullptr ? focus->rectTransform() : nullptr;
    if (rect == nullptr)
    {
        return;
    }
    constexpr float gap = 4;
    constexpr float line = 3;
    const Color gold{1.0f, 0.82f, 0.3f, 1.0f};
    const ScreenRect r = rect->screenRect();
    AppendFrame({r.x - gap - line, r.y - gap - line, r.width + 2 * (gap + line), r.height + 2 * (gap + line)}, line,
                gold, out);
}

} // namespace

void Renderer::State::DrawInterface(Engine& engine, Scene& scene, int width, int height)
{
    struct Entry
    {
        std::vector<int> key;
        Component* element;
    };

    const std::vector<GameObject*> roots = scene.rootObjects();
    std::vector<Entry> entries;
    auto add = [&](Component& c)
    {
        if (c.GetComponent<RectTransform>() != nullptr && c.GetComponentInParent<Canvas>() != nullptr)
        {
            entries.push_back({UIDrawKey(c, roots), &c});
        }
    };
    for (Graphic* graphic : scene.FindObjectsOfType<Graphic>())
    {
        add(*graphic);
    }
    // After the graphics: a slider or a field draws over an image on its own object.
    for (Selectable* selectable : scene.FindObjectsOfType<Selectable>())
    {
        if (dynamic_cast<Slider*>(selectable) != nullptr || dynamic_cast<InputField*>(selectable) != nullptr)
        {
            add(*selectable);
        }
    }
    if (entries.empty())
    {
        return;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

    // Layout is in the input's screen pixels; the framebuffer may be larger (a high-density window) or smaller.
    const Input* input = engine.GetSystem<Input>();
    const float screenWidth = input != nullptr ? static_cast<float>(input->screenWidth()) : static_cast<float>(width);
    const float screenHeight =
        input != nullptr ? static_cast<float>(input->screenHeight()) : static_cast<float>(height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    flat.Use();
    flat.Set("uMatrix", Matrix4x4::Ortho(0, screenWidth, 0, screenHeight, -1, 1));
    flat.Set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);

    InterfaceBatch out(flat, batch, whiteTexture, scratch);
    for (const Entry& entry : entries)
    {
        const RectTransform& rect = *entry.element->GetComponent<RectTransform>();
        const ScreenRect r = rect.screenRect();
        if (auto* graphic = dynamic_cast<Graphic*>(entry.element))
        {
            const Color color = Tinted(*graphic);
            if (color.a <= 0.002f)
            {
                continue;
            }
            if (auto* image = dynamic_cast<Image*>(graphic))
            {
                const GLuint texture = TextureFor(image->sprite);
                AppendRect(r, color, out.Use(texture != 0 ? 2 : 0, texture));
                const auto* option = image->GetComponent<Selectable>();
                if (option != nullptr && option->chosen)
                {
                    const Color frame = Times(chosenFrame, Color::white(), color.a);
                    AppendFrame(r, 3 * rect.Scale(), frame, out.Use(0, 0));
                }
            }
            else if (auto* text = dynamic_cast<Text*>(graphic); text != nullptr && font.loaded() && !text->text.empty())
            {
                const float size = static_cast<float>(text->fontSize) * rect.Scale();
                AppendText(out, font, text->text, r, text->alignment, size, color);
            }
            continue;
        }
        const float alpha = CanvasGroup::EffectiveAlpha(entry.element->gameObject());
        if (alpha <= 0.002f)
        {
            continue;
        }
        if (auto* slider = dynamic_cast<Slider*>(entry.element))
        {
            AppendSlider(out, *slider, r, alpha);
        }
        else if (auto* field = dynamic_cast<InputField*>(entry.element); field != nullptr && font.loaded())
        {
            AppendFieldText(out, font, *field, r, rect.Scale(), alpha);
        }
    }
    AppendFocusFrame(engine.GetSystem<UISystem>(), out.Use(0, 0));
    out.Flush();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

} // namespace Wistmoor::Render
