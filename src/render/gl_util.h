#pragma once

#include "platform/math/math.h"
#include "render/gl.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Wistmoor::Platform
{
struct Mesh;
}

namespace Wistmoor::Render
{

/// A linked shader program with its uniform locations looked up once by name.
class Program
{
public:
    /// Compiles and links; false with `error` holding the compiler's log.
    bool Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);

    void Use() const { glUseProgram(_id); }

    GLint Uniform(const char* name);

    void Set(const char* name, int value) { glUniform1i(Uniform(name), value); }

    void Set(const char* name, float value) { glUniform1f(Uniform(name), value); }

    void Set(const char* name, Platform::Vector2 v) { glUniform2f(Uniform(name), v.x, v.y); }

    void Set(const char* name, Platform::Vector3 v) { glUniform3f(Uniform(name), v.x, v.y, v.z); }

    void Set(const char* name, Platform::Color c) { glUniform4f(Uniform(name), c.r, c.g, c.b, c.a); }

    void Set(const char* name, const Platform::Matrix4x4& m) { glUniformMatrix4fv(Uniform(name), 1, GL_FALSE, m.m); }

    void Release();

private:
    GLuint _id = 0;
    std::unordered_map<std::string, GLint> _uniforms;
};

/// A mesh in GPU buffers: position (location 0), normal (1), texture coordinate (2), indexed triangles.
struct GpuMesh
{
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei indexCount = 0;

    void Upload(const Platform::Mesh& mesh);

    void Draw() const;

    void Release();
};

/// One vertex of immediate geometry: position, texture coordinate and colour.
struct FlatVertex
{
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

/// A growing vertex buffer refilled for each batch of immediate geometry (lines, cones, particles, interface).
class FlatBatch
{
public:
    void Create();

    void Release();

    /// Uploads `vertices` and draws them as `mode` (GL_TRIANGLES or GL_LINES).
    void Draw(const std::vector<FlatVertex>& vertices, GLenum mode);

private:
    GLuint _vao = 0;
    GLuint _vbo = 0;
    std::size_t _capacity = 0;
};

} // namespace Wistmoor::Render
