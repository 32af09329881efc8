// OpenGL backend. The frame is drawn into an off-screen framebuffer (with the
// requested multisample count) in Direct3D's orientation, top row first; the
// present resolves it and flips it once into the window.
#include "platform/gfx.h"
#include "platform/leak_ignore.h"
#include "platform/window.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <epoxy/gl.h>
#include <unordered_map>

namespace platform {

namespace {

// The quad program: positions arrive in clip space, already placed by the
// backend; the texture is sampled and multiplied by the vertex colour.
constexpr const char* kQuadVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColour;
out vec2 vTexCoord;
out vec4 vColour;
void main()
{
    vTexCoord = aTexCoord;
    vColour = aColour;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";
constexpr const char* kQuadFragmentShader = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vTexCoord) * vColour; }
)";

struct QuadVertex {
    float x, y, u, v, r, g, b, a;
};

GLuint compileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "qtx: quad shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

class GlGraphics final : public GraphicsBackend {
public:
    ~GlGraphics() override { destroy(); }

    GraphicsKind kind() const override { return GraphicsKind::OpenGL; }

    bool create(Window* window, int width, int height, int samples) override
    {
        if (context_ || !window || !window->native() || width <= 0 || height <= 0) return false;
        window_ = window;
        ScopedDriverAllocations driver;
        static const int versions[][2] = {{4, 5}, {3, 3}};
        for (const auto& v : versions) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v[0]);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v[1]);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            context_ = SDL_GL_CreateContext(window->native());
            if (context_) break;
        }
        if (!context_) return false;
        SDL_GL_MakeCurrent(window->native(), context_);
        window->setBeforeDestroy([this] { destroy(); });
        SDL_GL_SetSwapInterval(0);  // the device layer paces frames itself
        clipControl_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
        if (clipControl_) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
        if (!makeTargets(width, height, samples)) {
            destroy();
            return false;
        }
        return true;
    }

    void destroy() override
    {
        if (!context_) return;
        ScopedDriverAllocations driver;
        freeTargets();
        freeQuadObjects();
        SDL_GL_MakeCurrent(window_->native(), nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        window_->setBeforeDestroy(nullptr);
        window_ = nullptr;
    }

    bool isCreated() const override { return context_ != nullptr; }

    bool reset(int width, int height, int samples) override
    {
        if (!context_ || width <= 0 || height <= 0) return false;
        ScopedDriverAllocations driver;
        freeTargets();
        ++stats_.resets;
        return makeTargets(width, height, samples);
    }

    bool isLost() const override { return false; }

    bool findDisplayMode(int width, int height, int& refreshHz) const override
    {
        int display = window_ && window_->native() ? SDL_GetWindowDisplayIndex(window_->native()) : 0;
        if (display < 0) display = 0;
        int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == width && mode.h == height) {
                refreshHz = mode.refresh_rate;
                return true;
            }
        }
        return false;
    }

    void clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags) override
    {
        if (!context_) return;
        ScopedDriverAllocations driver;
        ++stats_.clears;
        stats_.lastClearColour = argb;
        stats_.lastClearDepth = depth;
        stats_.lastClearStencil = stencil;
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        glViewport(0, 0, width_, height_);
        GLbitfield mask = 0;
        if (flags & kClearTarget) {
            glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                         ((argb >> 24) & 0xFF) / 255.0f);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & kClearDepth) {
            glClearDepthf(depth);
            glDepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & kClearStencil) {
            glClearStencil(static_cast<GLint>(stencil));
            glStencilMask(0xFF);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (mask) glClear(mask);
    }

    bool present() override
    {
        if (!context_) return false;
        ScopedDriverAllocations driver;
        blitToWindow();
        SDL_GL_SwapWindow(window_->native());
        ++stats_.presents;
        return true;
    }

    bool readPixels(int x, int y, int width, int height, std::vector<uint32_t>& argb) override
    {
        if (!context_ || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ ||
            y + height > height_)
            return false;
        ScopedDriverAllocations driver;
        // Read what the window would show: the resolved frame, flipped into
        // the window's back buffer.
        blitToWindow();
        int winW = 0, winH = 0;
        SDL_GL_GetDrawableSize(window_->native(), &winW, &winH);
        if (x + width > winW || y + height > winH) return false;
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL rows run bottom-up; the window's top row is winH - 1.
        glReadPixels(x, winH - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        argb.resize(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row) {
            const uint8_t* src = &rgba[static_cast<size_t>(height - 1 - row) * width * 4];
            for (int col = 0; col < width; ++col, src += 4)
                argb[static_cast<size_t>(row) * width + col] =
                    (uint32_t(src[3]) << 24) | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
        }
        return glGetError() == GL_NO_ERROR;
    }

    uint32_t createTexture(int width, int height, const uint32_t* argb) override
    {
        if (!context_ || width <= 0 || height <= 0 || !argb) return 0;
        ScopedDriverAllocations driver;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        upload(width, height, argb);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &name);
            return 0;
        }
        uint32_t handle = nextTexture_++;
        textures_[handle] = name;
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
        return handle;
    }

    bool updateTexture(uint32_t handle, int width, int height, const uint32_t* argb) override
    {
        auto it = textures_.find(handle);
        if (!context_ || it == textures_.end() || width <= 0 || height <= 0 || !argb) return false;
        ScopedDriverAllocations driver;
        glBindTexture(GL_TEXTURE_2D, it->second);
        upload(width, height, argb);
        return glGetError() == GL_NO_ERROR;
    }

    void destroyTexture(uint32_t handle) override
    {
        auto it = textures_.find(handle);
        if (!context_ || it == textures_.end()) return;
        ScopedDriverAllocations driver;
        glDeleteTextures(1, &it->second);
        textures_.erase(it);
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
    }

    void drawQuads(const QuadDraw* quads, size_t count) override
    {
        if (!context_ || !quads || count == 0 || !makeQuadObjects()) return;
        ScopedDriverAllocations driver;
        ++stats_.quadBatches;
        stats_.quadsDrawn += count;
        stats_.lastQuad = quads[count - 1];
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        glViewport(0, 0, width_, height_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glActiveTexture(GL_TEXTURE0);

        // Runs of quads with the same texture and sampling share one draw.
        std::vector<QuadVertex> vertices;
        size_t first = 0;
        while (first < count) {
            size_t last = first + 1;
            while (last < count && quads[last].texture == quads[first].texture &&
                   quads[last].linear == quads[first].linear)
                ++last;
            vertices.clear();
            for (size_t i = first; i < last; ++i) appendQuad(quads[i], vertices);
            auto it = textures_.find(quads[first].texture);
            GLuint name = it != textures_.end() ? it->second : white_;
            glBindTexture(GL_TEXTURE_2D, name);
            GLint filter = quads[first].linear ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            // Orphan the buffer each batch so the driver need not wait for
            // the previous draw.
            GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex));
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
            first = last;
        }
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        glUseProgram(0);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    int samples() const override { return samples_; }
    std::string description() const override
    {
        const char* renderer = context_ ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : nullptr;
        const char* version = context_ ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
        return std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?");
    }

private:
    bool makeTargets(int width, int height, int samples)
    {
        width_ = width;
        height_ = height;
        samples_ = std::clamp(samples, 0, std::max(0, static_cast<int>(maxSamples_)));
        if (samples_ == 1) samples_ = 0;

        glGenRenderbuffers(2, drawRbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, drawRbo_[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, drawRbo_[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &drawFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawRbo_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, drawRbo_[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

        if (samples_ > 0) {
            // A single-sample copy to resolve into before the flip.
            glGenRenderbuffers(1, &resolveRbo_);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveRbo_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glGenFramebuffers(1, &resolveFbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRbo_);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        return glGetError() == GL_NO_ERROR;
    }

    // Level 0 from ARGB words: in memory B, G, R, A.
    static void upload(int width, int height, const uint32_t* argb)
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    }

    // Two triangles of a quad, placed in clip space so that the frame's
    // row 0 is the top of the picture, with or without clip control.
    void appendQuad(const QuadDraw& q, std::vector<QuadVertex>& out) const
    {
        const float sx = 2.0f / static_cast<float>(width_), sy = 2.0f / static_cast<float>(height_);
        auto clipX = [&](float px) { return px * sx - 1.0f; };
        auto clipY = [&](float py) { return clipControl_ ? 1.0f - py * sy : py * sy - 1.0f; };
        const float l = clipX(q.x), r = clipX(q.x + q.width), t = clipY(q.y), b = clipY(q.y + q.height);
        // Texture coordinates of the corners: top left, top right, bottom
        // left, bottom right.
        float uv[4][2] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u0, q.v1}, {q.u1, q.v1}};
        if (q.orientation == 1) {
            uv[0][0] = q.u0, uv[0][1] = q.v1;
            uv[1][0] = q.u0, uv[1][1] = q.v0;
            uv[2][0] = q.u1, uv[2][1] = q.v1;
            uv[3][0] = q.u1, uv[3][1] = q.v0;
        }
        const float* c = q.colour;
        QuadVertex tl{l, t, uv[0][0], uv[0][1], c[0], c[1], c[2], c[3]};
        QuadVertex tr{r, t, uv[1][0], uv[1][1], c[0], c[1], c[2], c[3]};
        QuadVertex bl{l, b, uv[2][0], uv[2][1], c[0], c[1], c[2], c[3]};
        QuadVertex br{r, b, uv[3][0], uv[3][1], c[0], c[1], c[2], c[3]};
        out.insert(out.end(), {tl, tr, bl, tr, br, bl});
    }

    // The program, vertex array, streaming buffer and white texture of the
    // quad draws, made at the first draw.
    bool makeQuadObjects()
    {
        if (program_) return true;
        if (quadFailed_) return false;
        ScopedDriverAllocations driver;
        GLuint vs = compileShader(GL_VERTEX_SHADER, kQuadVertexShader);
        GLuint fs = compileShader(GL_FRAGMENT_SHADER, kQuadFragmentShader);
        GLuint program = 0;
        if (vs && fs) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint ok = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok) {
                std::fprintf(stderr, "qtx: quad program does not link\n");
                glDeleteProgram(program);
                program = 0;
            }
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!program) {
            quadFailed_ = true;
            return false;
        }
        program_ = program;
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
        glUseProgram(0);
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(4 * sizeof(float)));
        glBindVertexArray(0);
        const uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        upload(1, 1, &white);
        return glGetError() == GL_NO_ERROR;
    }

    void freeQuadObjects()
    {
        for (auto& [handle, name] : textures_) glDeleteTextures(1, &name);
        textures_.clear();
        stats_.liveTextures = 0;
        if (white_) glDeleteTextures(1, &white_);
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        if (program_) glDeleteProgram(program_);
        white_ = vbo_ = vao_ = program_ = 0;
        quadFailed_ = false;
    }

    void freeTargets()
    {
        if (drawFbo_) glDeleteFramebuffers(1, &drawFbo_);
        if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
        if (drawRbo_[0]) glDeleteRenderbuffers(2, drawRbo_);
        if (resolveRbo_) glDeleteRenderbuffers(1, &resolveRbo_);
        drawFbo_ = resolveFbo_ = resolveRbo_ = 0;
        drawRbo_[0] = drawRbo_[1] = 0;
    }

    void blitToWindow()
    {
        GLuint source = drawFbo_;
        if (samples_ > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            source = resolveFbo_;
        }
        int winW = 0, winH = 0;
        SDL_GL_GetDrawableSize(window_->native(), &winW, &winH);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, winW, winH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The frame's row 0 is the top of the picture: flip it once.
        glBlitFramebuffer(0, 0, width_, height_, 0, winH, winW, 0, GL_COLOR_BUFFER_BIT,
                          (winW == width_ && winH == height_) ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    }

    Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLint maxSamples_ = 0;
    GLuint drawFbo_ = 0, drawRbo_[2] = {0, 0};
    GLuint resolveFbo_ = 0, resolveRbo_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    bool clipControl_ = false;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    bool quadFailed_ = false;
    std::unordered_map<uint32_t, GLuint> textures_;
    uint32_t nextTexture_ = 1;
};

}  // namespace

std::unique_ptr<GraphicsBackend> createGlGraphics() { return std::make_unique<GlGraphics>(); }

}  // namespace platform
