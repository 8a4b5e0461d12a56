/*
 * Sets up OpenGL rendering without a window and turns the result into an image file. Create checks
 * for the surfaceless EGL platform, makes a 3.3 core context and builds a framebuffer from colour
 * and depth renderbuffers, leaving both current. After drawing, ReadPixels fetches the colour
 * buffer with its rows reversed, in the layout WritePng expects. The object owns the context and
 * the GL objects, and its destructor frees them.
 */
#include "render/offscreen_context.h"

#include "render/gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstring>
#include <stb_image_write.h>

namespace Wistmoor::Render
{

namespace
{

// eglGetError reports the latest EGL call on this thread and resets the code, so this must run
// straight after the failing call. A code of 0x3003 from eglInitialize gives "eglInitialize failed
// (EGL error 0x3003)".
std::string EglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

} // namespace

OffscreenContext::~OffscreenContext()
{
    if (_context != nullptr)
    {
        // The glDelete calls act on whichever context is current, so this one has to be made
        // current first. Afterwards the thread is left with no current context, even if another
        // was current before.
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteRenderbuffers(1, &_color);
        glDeleteRenderbuffers(1, &_depth);
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
    }
    // The display is not terminated: EGL hands every context of the process the same one, and terminating it
    // under a second live context would pull that context's display away.
}

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, std::string& error)
{
    // Checked before any EGL call, so a bad size costs nothing; 0 and 8193 are both refused.
    if (width < 1 || height < 1 || width > 8192 || height > 8192)
    {
        error = "the screenshot size must be 1..8192 pixels each way";
        return nullptr;
    }
    // Asking without a display returns the client extensions, or null where EGL cannot list them;
    // both null and a missing name end here.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions == nullptr || std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr)
    {
        error = "EGL has no surfaceless platform (Mesa's libegl-mesa0 is needed)";
        return nullptr;
    }
    // From here on an early return destroys self. The destructor does nothing until _context is
    // set, and GL ignores framebuffer and renderbuffer names that are still 0.
    std::unique_ptr<OffscreenContext> self(new OffscreenContext());
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        error = EglErrorText("eglGetPlatformDisplay");
        return nullptr;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
    {
        error = EglErrorText("eglInitialize");
        return nullptr;
    }
    // Stored before the context is, because the destructor needs the display to destroy it.
    self->_display = display;
    // EGL starts each thread on OpenGL ES, so desktop OpenGL has to be bound before
    // eglCreateContext.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    {
        error = EglErrorText("eglBindAPI(OpenGL)");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // Drawing goes to our own framebuffer object, so a context without a config will do where none matches.
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1)
    {
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        error = EglErrorText("eglCreateContext(OpenGL 3.3 core)");
        return nullptr;
    }
    self->_context = context;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        error = EglErrorText("eglMakeCurrent without a surface");
        return nullptr;
    }
    self->_width = width;
    self->_height = height;
    glGenFramebuffers(1, &self->_framebuffer);
    glGenRenderbuffers(1, &self->_color);
    glGenRenderbuffers(1, &self->_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, self->_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, self->_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, self->_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, self->_color);
    // The packed depth and stencil format serves both attachment points with one renderbuffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, self->_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        error = "the offscreen framebuffer is incomplete";
        return nullptr;
    }
    return self;
}

// Rebinds the framebuffer too, since the context keeps whichever one was bound last and has no
// window surface to fall back on.
void OffscreenContext::MakeCurrent()
{
    eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
}

// Needs this context current, and leaves the framebuffer bound for reading. With a height of 3,
// output row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
std::vector<std::uint8_t> OffscreenContext::ReadPixels() const
{
    const std::size_t row = static_cast<std::size_t>(_width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(_height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    // Rows are written without padding, matching the row size computed above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL reads from the bottom row up; images are stored top row first.
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < _height; ++y)
    {
        std::memcpy(topDown.data() + static_cast<std::size_t>(y) * row,
                    bottomUp.data() + static_cast<std::size_t>(_height - 1 - y) * row, row);
    }
    return topDown;
}

std::string OffscreenContext::rendererName() const
{
    // glGetString gives null when no context is current, which a std::string must not be built
    // from.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name != nullptr ? name : "unknown";
}

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error)
{
    // Keeps the encoder from reading past the end of the vector: a 2 x 2 image needs 16 bytes. A
    // larger vector is accepted and its tail ignored.
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    {
        error = "cannot write " + path + ": the image is smaller than its size";
        return false;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace Wistmoor::Render
