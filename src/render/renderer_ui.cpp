/*
 * Draws a scene's interface into whichever framebuffer is bound, as plain or textured quads
 * through the flat shader. DrawInterface collects the graphics that have a rectangle and a canvas,
 * sorts them by draw key and turns each into vertices in the shared `scratch` list. The list goes
 * to the GPU when the shader mode or the texture changes, and with depth testing off the order
 * alone decides what covers what. The frame around the focused element is appended last, so it
 * lies over the rest.
 */
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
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

// Two triangles share the diagonal from a to d. The texture's v coordinate grows with y, so v = 0
// is the lower edge.
void AppendRect(const ScreenRect& r, Color c, std::vector<FlatVertex>& out)
{
    const FlatVertex a{r.x, r.y, 0, 0, 0, c.r, c.g, c.b, c.a};
    const FlatVertex b{r.x + r.width, r.y, 0, 1, 0, c.r, c.g, c.b, c.a};
    const FlatVertex d{r.x + r.width, r.y + r.height, 0, 1, 1, c.r, c.g, c.b, c.a};
    const FlatVertex e{r.x, r.y + r.height, 0, 0, 1, c.r, c.g, c.b, c.a};
    out.insert(out.end(), {a, b, d, a, d, e});
}

Color Tinted(const Graphic& graphic)
{
    Color c = graphic.drawColor();
    // Only a Selectable on the graphic's own object tints it. The tint multiplies alpha too, so it
    // can fade the element out.
    if (const auto* selectable = graphic.gameObject().GetComponent<Selectable>())
    {
        const Color tint = selectable->currentTint();
        c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    }
    return c;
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
    ScreenRect r = rect->screenRect();
    // The frame lies outside the element with a gap between: a 200 x 50 rectangle at (100, 100)
    // gives a 214 x 64 frame at (93, 93).
    r = {r.x - gap - line, r.y - gap - line, r.width + 2 * (gap + line), r.height + 2 * (gap + line)};
    AppendRect({r.x, r.y, r.width, line}, gold, out);
    AppendRect({r.x, r.y + r.height - line, r.width, line}, gold, out);
    AppendRect({r.x, r.y + line, line, r.height - 2 * line}, gold, out);
    AppendRect({r.x + r.width - line, r.y + line, line, r.height - 2 * line}, gold, out);
}

} // namespace

void Renderer::State::DrawInterface(Engine& engine, Scene& scene, int width, int height)
{
    struct Entry
    {
        std::vector<int> key;
        Graphic* graphic;
    };

    const std::vector<GameObject*> roots = scene.rootObjects();
    std::vector<Entry> entries;
    for (Graphic* graphic : scene.FindObjectsOfType<Graphic>())
    {
        if (graphic->GetComponent<RectTransform>() == nullptr || graphic->GetComponentInParent<Canvas>() == nullptr)
        {
            continue;
        }
        entries.push_back({UIDrawKey(*graphic, roots), graphic});
    }
    // Returning here leaves the GL state untouched and also draws no focus frame.
    if (entries.empty())
    {
        return;
    }
    // Keys compare number by number, and a key that begins another one comes first: {0, 2} before
    // {0, 2, 1}. Equal keys stay in the order the scene returned them.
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
    // Y grows upwards from the lower edge. In a layout 1920 units wide on a 3840 pixel viewport,
    // one unit covers two pixels.
    flat.Set("uMatrix", Matrix4x4::Ortho(0, screenWidth, 0, screenHeight, -1, 1));
    flat.Set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);

    // Consecutive elements of the same kind go out in one batch; the order between kinds is kept.
    int batchMode = -1;
    GLuint batchTexture = 0;
    const auto flush = [&]()
    {
        if (!scratch.empty())
        {
            flat.Set("uMode", batchMode);
            glBindTexture(GL_TEXTURE_2D, batchTexture != 0 ? batchTexture : whiteTexture);
            batch.Draw(scratch, GL_TRIANGLES);
            scratch.clear();
        }
    };
    const auto use = [&](int mode, GLuint texture)
    {
        // Must run before an element's vertices are appended: those already in the list belong to
        // the old mode and texture and are drawn with them first.
        if (mode != batchMode || texture != batchTexture)
        {
            flush();
            batchMode = mode;
            batchTexture = texture;
        }
    };
    for (const Entry& entry : entries)
    {
        Graphic& graphic = *entry.graphic;
        const Color color = Tinted(graphic);
        if (color.a <= 0.002f)
        {
            continue;
        }
        const RectTransform& rect = *graphic.GetComponent<RectTransform>();
        const ScreenRect r = rect.screenRect();
        if (auto* image = dynamic_cast<Image*>(&graphic))
        {
            const GLuint texture = TextureFor(image->sprite);
            // A sprite without a picture falls back to mode 0, a plain rectangle in the element's
            // colour.
            use(texture != 0 ? 2 : 0, texture);
            AppendRect(r, color, scratch);
        }
        else if (auto* text = dynamic_cast<Text*>(&graphic))
        {
            if (!font.loaded() || text->text.empty())
            {
                continue;
            }
            use(1, font.texture());
            const Canvas* canvas = rect.canvas();
            // Font size 20 on a canvas scaled by 1.5 is laid out at 30 pixels.
            const float size = static_cast<float>(text->fontSize) * (canvas != nullptr ? canvas->scaleFactor : 1.0f);
            const std::vector<std::string> lines = font.Wrap(text->text, size, r.width);
            const float lineHeight = font.LineHeight(size);
            const float block = lineHeight * static_cast<float>(lines.size());
            // The nine alignments count row by row from the upper left: 5 gives column 2 (right)
            // and row 1 (middle).
            const int anchor = static_cast<int>(text->alignment);
            const int column = anchor % 3;
            const int row = anchor / 3;
            // Rows: upper, middle, lower; the first baseline sits one ascent below the block's top.
            float top = r.y + r.height;
            if (row == 1)
            {
                // A 40 high block in a 100 high rectangle at y = 0 starts at 70 and ends at 30,
                // which leaves 30 on both sides.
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
                font.AppendLine(line, x, baseline, size, color, scratch);
                baseline -= lineHeight;
            }
        }
    }
    // Sends a pending text or sprite batch, so that the focus frame is drawn untextured and after
    // it.
    use(0, 0);
    AppendFocusFrame(engine.GetSystem<UISystem>(), scratch);
    flush();
    glDisable(GL_BLEND);
    // The depth mask also blocks glClear, so it must be on again before a depth buffer is next
    // cleared.
    glDepthMask(GL_TRUE);
}

} // namespace Wistmoor::Render
