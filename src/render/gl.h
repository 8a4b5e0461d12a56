#pragma once

// The OpenGL 3.3 core entry points. GLVND's libOpenGL exports them all and dispatches to whichever context is
// current (EGL or the window's), so no loader is needed. Only src/render includes this header.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
