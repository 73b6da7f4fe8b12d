/*
 * Draws scene meshes, sprites, particles, trails and the UI with OpenGL ES 3, and keeps the shader
 * text next to the code that feeds it. The constructor needs a current GL context: it links the
 * programs, records the vertex arrays and ends in a warm-up draw. In a frame, BeginView sets the
 * viewport and clears, SetView stores the camera and light values, and the scene passes send those
 * values to their program through Use. Vertex data that changes per draw goes through growing
 * stream buffers, while meshes stay cached on the GPU by id and version. DrawUi ignores the stored
 * view and works in pixels.
 */
#include "platform/render/gl_device.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/assert.h"

namespace arena::render {

namespace {

// ---- shaders: GLSL ES 3.00, the same text for GL ES 3 and WebGL2 ----

const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 i_row0;
layout(location = 4) in vec4 i_row1;
layout(location = 5) in vec4 i_row2;
layout(location = 6) in vec4 i_tint;
uniform mat4 u_viewProjection;
out vec3 v_normal;
out vec3 v_world;
out vec4 v_color;
void main() {
    vec4 p = vec4(a_position, 1.0);
    vec3 w = vec3(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p));
    v_normal = vec3(dot(i_row0.xyz, a_normal), dot(i_row1.xyz, a_normal), dot(i_row2.xyz, a_normal));
    v_world = w;
    v_color = a_color * i_tint;
    gl_Position = u_viewProjection * vec4(w, 1.0);
}
)";

// The light direction is negated because it points the way the light travels. u_fogRange holds the
// start distance and the reciprocal of the fade length, so fog costs one multiply. The lower bound
// on dist avoids dividing by zero when a fragment sits at the eye.
const char* kLitFs = R"(#version 300 es
precision highp float;
in vec3 v_normal;
in vec3 v_world;
in vec4 v_color;
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform vec3 u_eye;
uniform vec3 u_fogColor;
uniform float u_rim;
uniform vec2 u_fogRange;
out vec4 o_color;
void main() {
    vec3 n = normalize(v_normal);
    vec3 toEye = u_eye - v_world;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    float diffuse = max(dot(n, -u_lightDirection), 0.0);
    vec3 ambient = mix(u_ground, u_sky, n.y * 0.5 + 0.5);
    vec3 c = v_color.rgb * (ambient + u_lightColor * diffuse);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * u_rim;
    c += rim * u_sky;
    float fog = clamp((dist - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
    o_color = vec4(mix(c, u_fogColor, fog), 1.0);
}
)";

// Corners run from -0.5 to 0.5, so i_axisX and i_axisY carry the full width and height of the
// sprite in world units. v_uv is rescaled to -1..1 for the shape tests in the fragment shader.
const char* kSpriteVs = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec3 i_axisX;
layout(location = 2) in vec3 i_axisY;
layout(location = 3) in vec3 i_origin;
layout(location = 4) in vec4 i_color;
layout(location = 5) in float i_shape;
uniform mat4 u_viewProjection;
out vec2 v_uv;
out vec4 v_color;
out float v_shape;
out vec3 v_world;
void main() {
    vec3 w = i_origin + i_axisX * a_corner.x + i_axisY * a_corner.y;
    v_uv = a_corner * 2.0;
    v_color = i_color;
    v_shape = i_shape;
    v_world = w;
    gl_Position = u_viewProjection * vec4(w, 1.0);
}
)";

// Shape 0 fills the quad, 1 is a disc and 2 a triangle; the thresholds sit halfway between so
// interpolation rounding cannot change the choice. The triangle's edge value is 0 at its tip (0,
// 1) and at its base corners (-1, -1) and (1, -1), negative inside. fwidth makes the soft border
// about a pixel wide at any sprite size.
const char* kSpriteFs = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in float v_shape;
in vec3 v_world;
uniform vec3 u_eye;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
out vec4 o_color;
void main() {
    float a = 1.0;
    if (v_shape > 1.5) {
        // Triangle pointing along +y of the sprite.
        float edge = max(abs(v_uv.x) * 2.0 + v_uv.y - 1.0, -1.0 - v_uv.y);
        float w = fwidth(edge);
        a = 1.0 - smoothstep(-w, w, edge);
    } else if (v_shape > 0.5) {
        float d = length(v_uv);
        float w = fwidth(d);
        a = 1.0 - smoothstep(1.0 - w, 1.0, d);
    }
    if (a <= 0.0) {
        discard;
    }
    float fog = clamp((length(u_eye - v_world) - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
    o_color = vec4(mix(v_color.rgb, u_fogColor, fog), v_color.a * a);
}
)";

// Spreading the corners along the camera's right and up vectors keeps each particle facing the
// view. i_size is the full edge length, since corners lie half a unit from the centre.
const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec3 i_position;
layout(location = 2) in float i_size;
layout(location = 3) in vec4 i_color;
uniform mat4 u_viewProjection;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec3 w = i_position + (u_right * a_corner.x + u_up * a_corner.y) * i_size;
    v_uv = a_corner * 2.0;
    v_color = i_color;
    gl_Position = u_viewProjection * vec4(w, 1.0);
}
)";

// Full strength up to 0.55 of the radius, then a fade to nothing at the rim; at 0.775, halfway
// through the fade, the factor is 0.5. Fog is not applied here.
const char* kParticleFs = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    float d = length(v_uv);
    float a = 1.0 - smoothstep(0.55, 1.0, d);
    if (a <= 0.0) {
        discard;
    }
    o_color = vec4(v_color.rgb, v_color.a * a);
}
)";

// Trail vertices arrive already in world space, so only the view projection is applied.
const char* kTrailVs = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

const char* kTrailFs = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = v_color;
}
)";

// Maps top-left pixels to clip space, flipping y. On a 200 by 200 surface, pixel (50, 50) becomes
// (-0.5, 0.5), and (0, 0) becomes the top-left corner (-1, 1).
const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                       0.0, 1.0);
}
)";

// A one-channel texture samples its value into red. Moving it to alpha over white lets the vertex
// colour tint it, as glyph or mask coverage needs.
const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform float u_alphaTexture;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    if (u_alphaTexture > 0.5) {
        t = vec4(1.0, 1.0, 1.0, t.r);
    }
    o_color = t * v_color;
}
)";

// The caller owns the returned shader; Link deletes it after linking. A failed compile reaches the
// assert with the driver's log in the message.
GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        // Zero-filled so the message is still a valid string if the driver writes no log.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::string message = std::string("shader compile failed: ") + log;
        ARENA_ASSERT(false, message.c_str());
    }
    return s;
}

// GL takes a byte offset into the bound buffer through a pointer parameter; this makes that cast
// in one place.
void* Offset(size_t bytes) {
    return reinterpret_cast<void*>(bytes);
}  // NOLINT

// Records into the bound vertex array and reads from whatever buffer is bound to GL_ARRAY_BUFFER
// at the time of the call, so both must be bound first. Divisor 1 advances the attribute once per
// instance instead of once per vertex.
void InstanceAttrib(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                    size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized, stride, Offset(offset));
    glVertexAttribDivisor(index, 1);
}

// Strides in bytes, four per float slot. A colour takes one slot as four packed bytes, so a mesh
// instance is three rows of four floats plus a tint: 48 + 4 = 52 bytes. The attribute offsets in
// this file must match these layouts.
constexpr GLsizei kMeshStride = kMeshInstanceFloats * 4;
constexpr GLsizei kSpriteStride = kSpriteInstanceFloats * 4;
constexpr GLsizei kParticleStride = kParticleInstanceFloats * 4;
constexpr GLsizei kTrailStride = kTrailVertexFloats * 4;

// Acts on the bound texture. Only level 0 is ever uploaded, and GL's default minifying filter
// expects mipmaps, so without GL_LINEAR here the texture would be incomplete and not sample its
// pixels.
void SetTextureParams() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Replaces the bound texture's storage, so size and format may change between calls. Rows are
// tightly packed: with GL's default alignment of 4, a one-channel image 5 pixels wide would be
// read as 8 bytes per row and come out skewed.
void TexImage(int width, int height, ui::TextureFormat format, const uint8_t* pixels) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format == ui::TextureFormat::Rgba8) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    }
}

}  // namespace

// Looks up the same uniform names in each program. A name the program does not use yields -1,
// which Use takes as a sign to skip it.
GlDevice::Program GlDevice::Link(const char* vs, const char* fs) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs);
    Program p;
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        std::string message = std::string("shader link failed: ") + log;
        ARENA_ASSERT(false, message.c_str());
    }
    // The program keeps its attached shaders alive, so they are only marked here and go away with
    // the program.
    glDeleteShader(v);
    glDeleteShader(f);
    auto loc = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.viewProjection = loc("u_viewProjection");
    p.eye = loc("u_eye");
    p.right = loc("u_right");
    p.up = loc("u_up");
    p.lightDirection = loc("u_lightDirection");
    p.lightColor = loc("u_lightColor");
    p.sky = loc("u_sky");
    p.ground = loc("u_ground");
    p.rim = loc("u_rim");
    p.fogColor = loc("u_fogColor");
    p.fogRange = loc("u_fogRange");
    p.screen = loc("u_screen");
    p.texture = loc("u_texture");
    p.alphaTexture = loc("u_alphaTexture");
    return p;
}

GlDevice::GlDevice() {
    lit_ = Link(kLitVs, kLitFs);
    sprite_ = Link(kSpriteVs, kSpriteFs);
    particle_ = Link(kParticleVs, kParticleFs);
    trail_ = Link(kTrailVs, kTrailFs);
    ui_ = Link(kUiVs, kUiFs);

    glGenBuffers(1, &instanceBuffer_);
    // Corners in triangle-strip order, centred on the origin with side 1; the sprite, particle and
    // warm-up sizes all count on that side length.
    const float quad[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenBuffers(1, &quadBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);

    // Attribute 0 keeps divisor 0, so the corner advances per vertex while the instance attributes
    // stand still. It leaves quadBuffer_ bound, so the instance buffer has to be bound before
    // InstanceAttrib is called.
    auto quadAttrib = [&]() {
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, Offset(0));
    };

    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteBuffer_);
    glBindVertexArray(spriteVao_);
    quadAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    InstanceAttrib(1, 3, GL_FLOAT, GL_FALSE, kSpriteStride, 0);
    InstanceAttrib(2, 3, GL_FLOAT, GL_FALSE, kSpriteStride, 12);
    InstanceAttrib(3, 3, GL_FLOAT, GL_FALSE, kSpriteStride, 24);
    // The colour is four normalized bytes in one float slot, which is why the shape follows at 40
    // and not at 52.
    InstanceAttrib(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, kSpriteStride, 36);
    InstanceAttrib(5, 1, GL_FLOAT, GL_FALSE, kSpriteStride, 40);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleBuffer_);
    glBindVertexArray(particleVao_);
    quadAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    InstanceAttrib(1, 3, GL_FLOAT, GL_FALSE, kParticleStride, 0);
    InstanceAttrib(2, 1, GL_FLOAT, GL_FALSE, kParticleStride, 12);
    InstanceAttrib(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, kParticleStride, 16);

    // Trails have no instances: both attributes advance per vertex, position in bytes 0 to 11 and
    // colour in 12 to 15.
    glGenVertexArrays(1, &trailVao_);
    glGenBuffers(1, &trailBuffer_);
    glBindVertexArray(trailVao_);
    glBindBuffer(GL_ARRAY_BUFFER, trailBuffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kTrailStride, Offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kTrailStride, Offset(12));

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVertexBuffer_);
    glGenBuffers(1, &uiIndexBuffer_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer_);
    constexpr GLsizei kUiStride = sizeof(ui::UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kUiStride, Offset(offsetof(ui::UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kUiStride, Offset(offsetof(ui::UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kUiStride,
                          Offset(offsetof(ui::UiVertex, rgba)));
    // The index buffer binding is stored in the bound vertex array, so it must happen before the
    // unbind below. DrawUi then gets this buffer just by binding uiVao_.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer_);
    glBindVertexArray(0);

    // UI commands with texture 0 sample this pixel, so plain coloured shapes use the same shader
    // as textured ones.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    SetTextureParams();
    TexImage(1, 1, ui::TextureFormat::Rgba8, white);
    Warm();
}

// Pushes one small draw through every program, since drivers may put off part of their pipeline
// work until the first real draw. It runs last in the constructor because it needs all programs,
// buffers and the white texture, and it resets view_ when done.
void GlDevice::Warm() {
    // One pixel, cleared again after: nothing of it is left for the first frame to see.
    glViewport(0, 0, 1, 1);
    // glClear ignores the viewport; the scissor box is what confines the final clear to this
    // pixel.
    glScissor(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    view_ = ViewUniforms{};
    view_.viewProjection = Mat4::Identity();
    view_.eye = {0, 0, -1};
    view_.right = {1, 0, 0};
    view_.up = {0, 1, 0};
    const uint32_t rgba = 0x80ffffffu;
    // The bits are copied, not converted: the slot is read back as four bytes. On a little-endian
    // machine they are ff ff ff 80, which is white at about half alpha.
    float packed;
    std::memcpy(&packed, &rgba, sizeof packed);

    // A triangle over the whole view, front face towards the eye (the lit pass culls back faces).
    const std::vector<Vertex> corners = {{{-1, -1, 0.5f}, {0, 0, -1}, rgba},
                                         {{-1, 3, 0.5f}, {0, 0, -1}, rgba},
                                         {{3, -1, 0.5f}, {0, 0, -1}, rgba}};
    // The corners run clockwise on screen, matching the front face set in DrawMeshes. The long
    // edge passes through (1, 1), so the whole clip square is covered.
    const MeshRef mesh = std::make_shared<const Mesh>(corners, std::vector<uint32_t>{0, 1, 2});
    const std::vector<DrawBatch> batches = {{&mesh, 0, 1}};
    // Three rows of an identity transform, then the packed tint.
    const std::vector<float> instance = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, packed};
    DrawMeshes(batches, instance);
    const std::vector<float> trail = {-1,   -1,     0.5f, packed, -1,   3,
                                      0.5f, packed, 3,    -1,     0.5f, packed};
    DrawTrails(trail, 3);
    // Axes of length 4 span -2 to 2, more than the view; shape 0 keeps the quad solid.
    const std::vector<float> sprite = {4, 0, 0, 0, 4, 0, 0, 0, 0.5f, packed, 0};
    DrawSprites(sprite, 1);
    // Two particles, one per blend mode, so both branches of DrawParticles run.
    const std::vector<float> particles = {0, 0, 0.5f, 4, packed, 0, 0, 0.5f, 4, packed};
    DrawParticles(particles, 1, 1);
    ui::DrawList list;
    list.vertices = {{0, 0, 0, 0, rgba}, {0, 2, 0, 1, rgba}, {2, 0, 1, 0, rgba}};
    list.indices = {0, 1, 2};
    list.commands = {{0, 0, 3}};
    // Texture 0 selects the white pixel, so the empty texture and flag lists are not indexed.
    DrawUi(list, 1, 1, {}, {});

    // The pixel as it was not drawn, and no copy of the stand-in mesh kept.
    glScissor(0, 0, 1, 1);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (auto it = meshes_.find(mesh->Id()); it != meshes_.end()) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        meshes_.erase(it);
    }
    view_ = ViewUniforms{};
}

// With abandoned_ set, no GL call is made and the handles are simply dropped. Otherwise the
// context must still be current. Textures from CreateTexture are not tracked here, so they are not
// deleted.
GlDevice::~GlDevice() {
    if (abandoned_) {
        return;
    }
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    const GLuint vaos[] = {spriteVao_, particleVao_, trailVao_, uiVao_};
    glDeleteVertexArrays(4, vaos);
    const GLuint buffers[] = {instanceBuffer_, quadBuffer_,     spriteBuffer_, particleBuffer_,
                              trailBuffer_,    uiVertexBuffer_, uiIndexBuffer_};
    glDeleteBuffers(7, buffers);
    glDeleteTextures(1, &whiteTexture_);
    for (const Program* p : {&lit_, &sprite_, &particle_, &trail_, &ui_}) {
        glDeleteProgram(p->id);
    }
}

// Leaves `buffer` bound to GL_ARRAY_BUFFER. Each buffer has its own capacity, which at least
// doubles on growth and never shrinks: from 1000 bytes, a request for 1200 gives 2000 and one for
// 5000 gives 5000. Vertex arrays refer to the buffer by name, so they stay valid when its storage
// is replaced.
void GlDevice::StreamBuffer(uint32_t buffer, const void* data, size_t bytes, size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
    }
    // Orphan the old storage so the driver need not wait for draws still reading it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void GlDevice::BeginView(const ViewRect& rect, int framebufferHeight, bool clearColor,
                         bool clearDepth, const Color& clear) {
    // GL measures y from the bottom edge. With a framebuffer 800 high, a rect at y 100 with height
    // 200 starts at 800 - 300 = 500.
    int glY = framebufferHeight - (rect.y + rect.height);
    glViewport(rect.x, glY, rect.width, rect.height);
    glScissor(rect.x, glY, rect.width, rect.height);
    glEnable(GL_SCISSOR_TEST);
    GLbitfield bits = 0;
    if (clearColor) {
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        // Depth clears obey the depth mask; with writes off the clear would do nothing.
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits != 0) {
        glClear(bits);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Only stores the values; they reach a program at the next scene draw, so this must come before
// the draws of that view.
void GlDevice::SetView(const ViewUniforms& view) {
    view_ = view;
}

// Uniform values belong to each program, so every scene pass sends the current view again after
// selecting its program.
void GlDevice::Use(const Program& p) {
    glUseProgram(p.id);
    const ViewUniforms& v = view_;
    if (p.viewProjection >= 0)
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, v.viewProjection.m);
    if (p.eye >= 0)
        glUniform3f(p.eye, v.eye.x, v.eye.y, v.eye.z);
    if (p.right >= 0)
        glUniform3f(p.right, v.right.x, v.right.y, v.right.z);
    if (p.up >= 0)
        glUniform3f(p.up, v.up.x, v.up.y, v.up.z);
    if (p.lightDirection >= 0) {
        glUniform3f(p.lightDirection, v.lightDirection.x, v.lightDirection.y, v.lightDirection.z);
    }
    if (p.lightColor >= 0)
        glUniform3f(p.lightColor, v.lightColor.r, v.lightColor.g, v.lightColor.b);
    if (p.sky >= 0)
        glUniform3f(p.sky, v.skyAmbient.r, v.skyAmbient.g, v.skyAmbient.b);
    if (p.ground >= 0)
        glUniform3f(p.ground, v.groundAmbient.r, v.groundAmbient.g, v.groundAmbient.b);
    if (p.rim >= 0)
        glUniform1f(p.rim, v.rim);
    if (p.fogColor >= 0)
        glUniform3f(p.fogColor, v.fogColor.r, v.fogColor.g, v.fogColor.b);
    if (p.fogRange >= 0) {
        if (v.fog) {
            // Matches the shader's (distance - x) * y. With start 60 and end 220, y is 1/160, so a
            // distance of 140 gives 0.5. fogEnd has to lie beyond fogStart.
            glUniform2f(p.fogRange, v.fogStart, 1.0f / (v.fogEnd - v.fogStart));
        } else {
            // A scale of 0 gives a fog factor of 0 at any distance, so the shader needs no branch
            // for fog being off.
            glUniform2f(p.fogRange, 1e30f, 0.0f);
        }
    }
}

// Returns the cached GPU copy, creating or refreshing it when the version differs. The early
// return binds nothing, while the other paths leave the vertex array and vertex buffer bound, so
// callers must not rely on the bindings afterwards.
GlDevice::GpuMesh& GlDevice::Upload(const MeshRef& mesh) {
    GpuMesh& g = meshes_[mesh->Id()];
    if (g.vao != 0 && g.version == mesh->Version()) {
        return g;
    }
    if (g.vao == 0) {
        // The owner reference does not keep the mesh alive; once it expires, CollectMeshes frees
        // the GL objects.
        g.owner = mesh;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        constexpr GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              Offset(offsetof(Vertex, rgba)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // Attributes 3 to 6 are the instance rows and tint. Their pointers are left to DrawMeshes,
        // because the offset differs for each batch.
        for (GLuint i = 3; i <= 6; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribDivisor(i, 1);
        }
    } else {
        // Binding the vertex array also brings back this mesh's index buffer, which the
        // GL_ELEMENT_ARRAY_BUFFER upload below writes to.
        glBindVertexArray(g.vao);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(Vertex)),
                 mesh->Vertices().data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(uint32_t)),
                 mesh->Indices().data(), GL_STATIC_DRAW);
    g.version = mesh->Version();
    g.indexCount = static_cast<int>(mesh->Indices().size());
    return g;
}

// Moves the upload cost ahead of the first draw. Unbinding keeps later index buffer binds from
// altering the mesh's vertex array.
void GlDevice::Preload(const MeshRef& mesh) {
    Upload(mesh);
    glBindVertexArray(0);
}

// Uploads the instances of all batches once, then draws each batch from its own range of that
// buffer. Nothing blends here, and depth is written, so later transparent passes can test against
// these surfaces.
void GlDevice::DrawMeshes(const std::vector<DrawBatch>& batches,
                          const std::vector<float>& instances) {
    if (batches.empty()) {
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    Use(lit_);
    StreamBuffer(instanceBuffer_, instances.data(), instances.size() * sizeof(float),
                 instanceCapacity_);
    for (const DrawBatch& b : batches) {
        GpuMesh& g = Upload(*b.mesh);
        glBindVertexArray(g.vao);
        // Upload may have left the mesh's vertex buffer bound, and the pointer calls below take
        // whichever buffer is bound.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // ES 3.0 draws have no first-instance argument, so the range is chosen by moving the
        // pointers. A batch with first 10 starts at 10 * 52 = 520: rows at 520, 536 and 552, tint
        // at 568.
        size_t base = static_cast<size_t>(b.first) * kMeshStride;
        for (GLuint i = 0; i < 3; ++i) {
            glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, kMeshStride, Offset(base + i * 16));
        }
        glVertexAttribPointer(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, kMeshStride, Offset(base + 48));
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, Offset(0),
                                static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    // The sprite, particle and trail passes do not set culling themselves, so leaving it on would
    // drop their faces by winding.
    glDisable(GL_CULL_FACE);
}

namespace {
// Alpha uses GL_ONE as source factor so coverage builds up properly: 0.5 drawn over an opaque
// pixel gives 0.5 + 1 * 0.5 = 1, where weighting it by itself would leave 0.75.
void AlphaBlend() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
// Opaque geometry still hides what lies behind it, but transparent pieces do not hide each other.
// Callers turn depth writes back on when done.
void TransparentDepth() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
}
}  // namespace

// Sprites blend in array order, so the caller's order decides the overlaps. `count` is in
// instances, not floats.
void GlDevice::DrawSprites(const std::vector<float>& instances, int count) {
    if (count == 0) {
        return;
    }
    TransparentDepth();
    AlphaBlend();
    Use(sprite_);
    StreamBuffer(spriteBuffer_, instances.data(), instances.size() * sizeof(float),
                 spriteCapacity_);
    glBindVertexArray(spriteVao_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// One buffer holds both kinds, the alpha-blended particles first and the additive ones straight
// after; the two counts must describe that layout.
void GlDevice::DrawParticles(const std::vector<float>& instances, int alphaCount,
                             int additiveCount) {
    if (alphaCount + additiveCount == 0) {
        return;
    }
    TransparentDepth();
    Use(particle_);
    StreamBuffer(particleBuffer_, instances.data(), instances.size() * sizeof(float),
                 particleCapacity_);
    glBindVertexArray(particleVao_);
    if (alphaCount > 0) {
        AlphaBlend();
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, alphaCount);
    }
    if (additiveCount > 0) {
        glEnable(GL_BLEND);
        // Adds the colour scaled by its alpha to what is there and leaves the destination alpha
        // unchanged.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        // The additive range starts after the alpha one.
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
        // With 100 alpha particles of 20 bytes each, the additive range begins at byte 2000.
        size_t base = static_cast<size_t>(alphaCount) * kParticleStride;
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kParticleStride, Offset(base));
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, kParticleStride, Offset(base + 12));
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, kParticleStride, Offset(base + 16));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, additiveCount);
        // particleVao_ remembers its pointers, so without this reset the next call's alpha
        // particles would be read from the additive offset.
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kParticleStride, Offset(0));
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, kParticleStride, Offset(12));
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, kParticleStride, Offset(16));
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Takes a plain triangle list of four floats per vertex; vertexCount counts vertices, three for
// each triangle.
void GlDevice::DrawTrails(const std::vector<float>& vertices, int vertexCount) {
    if (vertexCount == 0) {
        return;
    }
    TransparentDepth();
    AlphaBlend();
    Use(trail_);
    StreamBuffer(trailBuffer_, vertices.data(), vertices.size() * sizeof(float), trailCapacity_);
    glBindVertexArray(trailVao_);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Frees the GL objects of meshes that no longer exist. The handles must be deleted before the
// erase, which destroys the record holding them and returns the next iterator.
void GlDevice::CollectMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// The caller keeps the returned name, and the new texture stays bound.
uint32_t GlDevice::CreateTexture(int width, int height, ui::TextureFormat format,
                                 const uint8_t* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    SetTextureParams();
    TexImage(width, height, format, pixels);
    return t;
}

// Filtering and wrapping belong to the texture object, so they survive the new storage and need
// not be set again.
void GlDevice::UpdateTexture(uint32_t texture, int width, int height, ui::TextureFormat format,
                             const uint8_t* pixels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    TexImage(width, height, format, pixels);
}

// Commands index `textures` and `alphaFlags` directly, so both need an entry for each non-zero
// texture number used. Commands draw in list order without a depth test, so later ones cover
// earlier ones.
void GlDevice::DrawUi(const ui::DrawList& list, int width, int height,
                      const std::vector<uint32_t>& textures,
                      const std::vector<uint8_t>& alphaFlags) {
    // The last camera may have left a viewport covering only part of the surface.
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    AlphaBlend();
    glUseProgram(ui_.id);
    glUniform2f(ui_.screen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(ui_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    // Must precede the index upload, since GL_ELEMENT_ARRAY_BUFFER refers to the bound vertex
    // array's index buffer.
    glBindVertexArray(uiVao_);
    StreamBuffer(uiVertexBuffer_, list.vertices.data(), list.vertices.size() * sizeof(ui::UiVertex),
                 uiVertexCapacity_);
    size_t indexBytes = list.indices.size() * sizeof(uint32_t);
    // Same growth and orphaning as StreamBuffer, repeated because that one works on
    // GL_ARRAY_BUFFER.
    if (indexBytes > uiIndexCapacity_) {
        uiIndexCapacity_ = std::max(indexBytes, uiIndexCapacity_ * 2);
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiIndexCapacity_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes),
                    list.indices.data());
    for (const ui::DrawCommand& c : list.commands) {
        if (c.indexCount == 0) {
            continue;
        }
        GLuint tex = c.texture == 0 ? whiteTexture_ : textures[c.texture];
        glBindTexture(GL_TEXTURE_2D, tex);
        glUniform1f(ui_.alphaTexture, c.texture != 0 && alphaFlags[c.texture] != 0 ? 1.0f : 0.0f);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       Offset(static_cast<size_t>(c.firstIndex) * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Fills `rgba` with tightly packed rows, top row first, from the current read framebuffer. The
// call waits for pending drawing to finish, so it is costly within a frame.
void GlDevice::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom to top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With height 5, rows 0 and 4 then 1 and 3 change places, and
    // row 2 stays put.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// Sweeps the mesh cache on every 120th call, about every two seconds at 60 frames per second, so a
// dead mesh's buffers can linger that long.
void GlDevice::EndFrame() {
    if (++framesSinceCollect_ >= 120) {
        framesSinceCollect_ = 0;
        CollectMeshes();
    }
}

}  // namespace arena::render
