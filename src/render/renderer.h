#pragma once

#include <memory>
#include <string>

namespace Wistmoor::Platform
{
class Engine;
}

namespace Wistmoor::Render
{

/// The passes of a frame, as bits of `FrameOptions::passes`.
enum RenderPass : unsigned
{
    RenderPassShadows = 1u << 0,
    RenderPassOpaque = 1u << 1,
    RenderPassTransparent = 1u << 2,
    RenderPassOverlay = 1u << 3,
    RenderPassInterface = 1u << 4,
    RenderPassAll = 0x1Fu,
};

/// What one frame draws beyond the scene itself.
struct FrameOptions
{
    /// The navigation mesh and the way points over the scene.
    bool debugDraw = false;
    /// The passes drawn; clearing a bit leaves its pass out (to time the others alone, or to find which one is wrong).
    unsigned passes = RenderPassAll;
};

/// Draws the engine's render data with OpenGL 3.3 core: the active scene through its cameras (lit meshes, terrain,
/// shadows of one directional light, translucent spot-light cones, particles, characters' skeleton poses), then the
/// interface on top. It only reads components; the game never calls it.
class Renderer
{
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Prepares shaders, buffers and the font in the current context; false with `error` when a shader does not
    /// build. Call once, with the context that every later Draw uses current.
    bool Initialize(std::string& error);

    /// Draws one frame into framebuffer `target` (0: the window) of `width` x `height` pixels, at the engine's
    /// quality level. Interface positions are in the input's screen pixels, scaled to the framebuffer.
    void Draw(Platform::Engine& engine, unsigned target, int width, int height, const FrameOptions& options);

    /// Releases everything made in the context; it must be current. The destructor calls it.
    void Shutdown();

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace Wistmoor::Render
