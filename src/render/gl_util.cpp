/*
 * Turns shader source, meshes and immediate vertices into OpenGL objects and draws from them.
 * Program::Build compiles both stages through Compile and links them, after which Uniform answers
 * repeated name lookups from a cache that Release empties. GpuMesh uploads a mesh once and then
 * draws from those buffers, while FlatBatch rewrites one buffer for each draw. These types have no
 * destructors, so their owner must call Release while the owning context is current.
 */
#include "render/gl_util.h"

#include "platform/render/mesh.h"

#include <cstddef>

namespace Wistmoor::Render
{

namespace
{

// Returns 0 on failure with the shader already deleted, so the caller has nothing of this stage to
// clean up. The error names the program and the stage and ends with the driver's log, cut to fit
// the buffer.
GLuint Compile(GLenum kind, const char* source, const char* name, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0)
    {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        error = std::string("shader '") + name + "' (" + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                ") does not compile: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

bool Program::Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
    if (vs == 0)
    {
        return false;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (fs == 0)
    {
        glDeleteShader(vs);
        return false;
    }
    _id = glCreateProgram();
    glAttachShader(_id, vs);
    glAttachShader(_id, fs);
    glLinkProgram(_id);
    // Attached shaders are only flagged for deletion here; GL frees them together with the
    // program, so Release need not know about them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(_id, GL_LINK_STATUS, &ok);
    if (ok == 0)
    {
        char log[2048] = {};
        glGetProgramInfoLog(_id, sizeof log - 1, nullptr, log);
        error = std::string("shader '") + name + "' does not link: " + log;
        // Puts _id back to 0, so a failed link leaves no program behind.
        Release();
        return false;
    }
    return true;
}

GLint Program::Uniform(const char* name)
{
    auto found = _uniforms.find(name);
    if (found != _uniforms.end())
    {
        return found->second;
    }
    // A name that is not an active uniform yields -1, which is cached as well; glUniform calls
    // silently ignore that location.
    GLint location = glGetUniformLocation(_id, name);
    _uniforms.emplace(name, location);
    return location;
}

void Program::Release()
{
    if (_id != 0)
    {
        glDeleteProgram(_id);
        _id = 0;
    }
    // Locations belong to one linked program, and the next Build may number them differently.
    _uniforms.clear();
}

void GpuMesh::Upload(const Platform::Mesh& mesh)
{
    // Interleaved position, normal, uv; meshes without normals or uvs get up-facing normals and zero uvs.
    std::vector<float> data;
    data.reserve(mesh.vertices.size() * 8);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
    {
        const Platform::Vector3 p = mesh.vertices[i];
        const Platform::Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Platform::Vector3::up();
        const Platform::Vector2 t = i < mesh.uv.size() ? mesh.uv[i] : Platform::Vector2{};
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // The vertex array records the index buffer binding, so it must be bound before the index
    // buffer is. Draw relies on this and binds nothing but the vertex array.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(std::uint32_t)),
                 mesh.triangles.data(), GL_STATIC_DRAW);
    // Eight floats make a 32-byte stride: position at byte 0, normal at 12, texture coordinate at
    // 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    indexCount = static_cast<GLsizei>(mesh.triangles.size());
}

void GpuMesh::Draw() const
{
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

// Copies of a GpuMesh hold the same buffer names, so releasing one leaves the others stale.
void GpuMesh::Release()
{
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    vao = vbo = ibo = 0;
    indexCount = 0;
}

// Records the 36-byte vertex layout but allocates no storage; _capacity is still 0, so the first
// non-empty Draw does that.
void FlatBatch::Create()
{
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    const GLsizei stride = sizeof(FlatVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(FlatVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(FlatVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(FlatVertex, r)));
    glBindVertexArray(0);
}

void FlatBatch::Release()
{
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    _vao = _vbo = 0;
    _capacity = 0;
}

void FlatBatch::Draw(const std::vector<FlatVertex>& vertices, GLenum mode)
{
    if (vertices.empty())
    {
        return;
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    const std::size_t bytes = vertices.size() * sizeof(FlatVertex);
    // Doubling the need keeps slowly growing batches from reallocating each time: 100 vertices
    // take 3600 bytes and reserve 7200, so a later 150 (5400 bytes) fit, while 250 (9000 bytes)
    // reserve 18000.
    if (bytes > _capacity)
    {
        _capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
}

} // namespace Wistmoor::Render
