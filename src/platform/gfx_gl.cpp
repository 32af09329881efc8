// OpenGL backend. The frame is drawn into an off-screen framebuffer (with the
// requested multisample count) in Direct3D's orientation, top row first; the
// present resolves it and flips it once into the window.
#include "platform/gfx.h"
#include "platform/leak_ignore.h"
#include "platform/window.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <epoxy/gl.h>
#include <unordered_map>

namespace platform {

namespace {

// The quad program: positions arrive in clip space, already placed by the
// backend; the texture is sampled and multiplied by the vertex colour.
constexpr const char* kQuadVertexShader = R"(#version 450 core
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
constexpr const char* kQuadFragmentShader = R"(#version 450 core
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

// Direct3D 9 comparison functions, blend factors, blend operations and
// stencil operations in GL's terms (Direct3D's numbers start at 1).
GLenum glCompare(uint32_t f)
{
    static const GLenum k[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f >= 1 && f <= 8 ? k[f - 1] : GL_ALWAYS;
}
GLenum glBlendFactor(uint32_t f)
{
    switch (f) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}
GLenum glBlendOperation(uint32_t op)
{
    static const GLenum k[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return op >= 1 && op <= 5 ? k[op - 1] : GL_FUNC_ADD;
}
GLenum glStencilOperation(uint32_t op)
{
    static const GLenum k[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op >= 1 && op <= 8 ? k[op - 1] : GL_KEEP;
}
float floatBits(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

class GlGraphics final : public GraphicsBackend {
public:
    ~GlGraphics() override { destroy(); }

    GraphicsKind kind() const override { return GraphicsKind::OpenGL; }

    bool open(Window* window) override
    {
        if (context_) return true;
        if (!window || !window->native()) return false;
        ScopedDriverAllocations driver;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        context_ = SDL_GL_CreateContext(window->native());
        if (!context_) return false;
        window_ = window;
        SDL_GL_MakeCurrent(window->native(), context_);
        if (epoxy_gl_version() < 45) {
            closeContext();
            return false;
        }
        window->setBeforeDestroy([this] { destroy(); });
        SDL_GL_SetSwapInterval(0);  // the device layer paces frames itself
        // Direct3D's image orientation and depth range.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
        GLint depthSamples = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_SAMPLES, 1, &depthSamples);
        if (depthSamples > 0) maxSamples_ = std::min(maxSamples_, depthSamples);
        return true;
    }

    bool getDeviceCaps(DeviceCaps& caps) override
    {
        if (!context_) return false;
        caps.shaderModel3 = true;
        GLfloat anisotropy = 1.0f;
        if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        caps.maxAnisotropy = static_cast<uint32_t>(std::max(1.0f, anisotropy));
        return true;
    }

    bool checkDeviceFormat(uint32_t usage, uint32_t resourceType, uint32_t format) override
    {
        if (!context_) return false;
        switch (format) {
        case kFormatA8R8G8B8:
        case kFormatX8R8G8B8:
            return (usage & kUsageDepthStencil) == 0;
        case kFormatD24S8:
        case kFormatD24X8:
            return (usage & kUsageRenderTarget) == 0;  // depth surfaces and depth textures
        case kFormatNull:
            // A framebuffer without colour attachment.
            return usage == kUsageRenderTarget && resourceType == kResourceSurface;
        default:
            return false;
        }
    }

    bool checkMultiSampleType(uint32_t format, bool, uint32_t samples) override
    {
        if (!context_) return false;
        if (format != kFormatA8R8G8B8 && format != kFormatX8R8G8B8 && format != kFormatD24S8) return false;
        return samples <= 1 || static_cast<GLint>(samples) <= maxSamples_;
    }

    std::vector<DisplayModeInfo> displayModes() override
    {
        std::vector<DisplayModeInfo> modes;
        int display = window_ && window_->native() ? SDL_GetWindowDisplayIndex(window_->native()) : 0;
        if (display < 0) display = 0;
        int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) >= 24)
                modes.push_back({mode.w, mode.h, mode.refresh_rate});
        }
        return modes;
    }

    bool windowsTakeAnySize() const override { return true; }

    bool createDevice(const PresentParameters& params) override
    {
        if (!context_ || drawFbo_ || params.backBufferWidth == 0 || params.backBufferHeight == 0) return false;
        ScopedDriverAllocations driver;
        params_ = params;
        states_.fill(0);
        if (!makeTargets(params)) {
            freeTargets();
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
        closeContext();
    }

    bool isCreated() const override { return context_ != nullptr && drawFbo_ != 0; }

    bool resetDevice(const PresentParameters& params) override
    {
        if (!isCreated() || params.backBufferWidth == 0 || params.backBufferHeight == 0) return false;
        ScopedDriverAllocations driver;
        freeTargets();
        ++stats_.resets;
        params_ = params;
        if (!makeTargets(params)) {
            freeTargets();
            return false;
        }
        return true;
    }

    DeviceStatus testCooperativeLevel() override { return isCreated() ? DeviceStatus::Ok : DeviceStatus::Failed; }

    bool beginScene() override
    {
        if (!isCreated()) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        return true;
    }
    bool endScene() override { return isCreated(); }

    bool setViewport(const Viewport& v) override
    {
        if (!isCreated()) return false;
        viewport_ = v;
        glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
                   static_cast<GLsizei>(v.height));
        glDepthRangef(v.minZ, v.maxZ);
        return true;
    }

    bool setRenderState(uint32_t state, uint32_t value) override
    {
        if (!isCreated() || state >= kRenderStateCount) return false;
        states_[state] = value;
        applyState(state);
        return true;
    }
    uint32_t getRenderState(uint32_t state) const override
    {
        return state < kRenderStateCount ? states_[state] : 0;
    }

    bool clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags, const ClearRect* rect) override
    {
        if (!isCreated()) return false;
        ScopedDriverAllocations driver;
        ++stats_.clears;
        stats_.lastClearColour = argb;
        stats_.lastClearDepth = depth;
        stats_.lastClearStencil = stencil;
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        if (rect) {
            const int x1 = std::clamp(rect->x1, 0, width_), x2 = std::clamp(rect->x2, 0, width_);
            const int y1 = std::clamp(rect->y1, 0, height_), y2 = std::clamp(rect->y2, 0, height_);
            if (x2 <= x1 || y2 <= y1) return true;
            glEnable(GL_SCISSOR_TEST);
            glScissor(x1, y1, x2 - x1, y2 - y1);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // Clears write whatever the write masks say.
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
        applyStates();
        return true;
    }

    DeviceStatus present() override
    {
        if (!isCreated()) return DeviceStatus::Failed;
        ScopedDriverAllocations driver;
        blitToWindow();
        SDL_GL_SwapWindow(window_->native());
        ++stats_.presents;
        return DeviceStatus::Ok;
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
        countObjects();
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
        countObjects();
    }

    void drawQuads(const QuadDraw* quads, size_t count) override
    {
        if (!isCreated() || !quads || count == 0 || !makeQuadObjects()) return;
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
        glBindVertexArray(0);
        glUseProgram(0);
        applyStates();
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
    void closeContext()
    {
        SDL_GL_MakeCurrent(window_->native(), nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        window_->setBeforeDestroy(nullptr);
        window_ = nullptr;
    }

    // Puts one render state into GL's state.
    void applyState(uint32_t state)
    {
        const auto& s = states_;
        auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
        switch (state) {
        case kRsZEnable: enable(GL_DEPTH_TEST, s[kRsZEnable] != 0); break;
        case kRsFillMode:
            glPolygonMode(GL_FRONT_AND_BACK, s[kRsFillMode] == 1 ? GL_POINT : s[kRsFillMode] == 2 ? GL_LINE : GL_FILL);
            break;
        case kRsZWriteEnable: glDepthMask(s[kRsZWriteEnable] ? GL_TRUE : GL_FALSE); break;
        case kRsCullMode:
            // Clip control keeps Direct3D's winding: its clockwise faces are
            // GL's front faces.
            enable(GL_CULL_FACE, s[kRsCullMode] == 2 || s[kRsCullMode] == 3);
            glCullFace(s[kRsCullMode] == 2 ? GL_FRONT : GL_BACK);
            break;
        case kRsZFunc: glDepthFunc(glCompare(s[kRsZFunc])); break;
        case kRsAlphaBlendEnable: enable(GL_BLEND, s[kRsAlphaBlendEnable] != 0); break;
        case kRsSrcBlend:
        case kRsDestBlend:
        case kRsSrcBlendAlpha:
        case kRsDestBlendAlpha:
        case kRsSeparateAlphaBlendEnable:
        case kRsBlendOp:
        case kRsBlendOpAlpha: {
            const bool separate = s[kRsSeparateAlphaBlendEnable] != 0;
            glBlendFuncSeparate(glBlendFactor(s[kRsSrcBlend]), glBlendFactor(s[kRsDestBlend]),
                                glBlendFactor(s[separate ? kRsSrcBlendAlpha : kRsSrcBlend]),
                                glBlendFactor(s[separate ? kRsDestBlendAlpha : kRsDestBlend]));
            glBlendEquationSeparate(glBlendOperation(s[kRsBlendOp]),
                                    glBlendOperation(s[separate ? kRsBlendOpAlpha : kRsBlendOp]));
            break;
        }
        case kRsColorWriteEnable:
        case kRsColorWriteEnable1:
        case kRsColorWriteEnable2:
        case kRsColorWriteEnable3: {
            const GLuint target = state == kRsColorWriteEnable ? 0 : state - kRsColorWriteEnable1 + 1;
            const uint32_t m = s[state];
            glColorMaski(target, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
            break;
        }
        case kRsStencilEnable:
        case kRsTwoSidedStencilMode:
        case kRsStencilFail:
        case kRsStencilZFail:
        case kRsStencilPass:
        case kRsStencilFunc:
        case kRsStencilRef:
        case kRsStencilMask:
        case kRsCcwStencilFail:
        case kRsCcwStencilZFail:
        case kRsCcwStencilPass:
        case kRsCcwStencilFunc: {
            enable(GL_STENCIL_TEST, s[kRsStencilEnable] != 0);
            const bool twoSided = s[kRsTwoSidedStencilMode] != 0;
            const auto ref = static_cast<GLint>(s[kRsStencilRef]);
            glStencilFuncSeparate(GL_FRONT, glCompare(s[kRsStencilFunc]), ref, s[kRsStencilMask]);
            glStencilOpSeparate(GL_FRONT, glStencilOperation(s[kRsStencilFail]), glStencilOperation(s[kRsStencilZFail]),
                                glStencilOperation(s[kRsStencilPass]));
            glStencilFuncSeparate(GL_BACK, glCompare(s[twoSided ? kRsCcwStencilFunc : kRsStencilFunc]), ref,
                                  s[kRsStencilMask]);
            glStencilOpSeparate(GL_BACK, glStencilOperation(s[twoSided ? kRsCcwStencilFail : kRsStencilFail]),
                                glStencilOperation(s[twoSided ? kRsCcwStencilZFail : kRsStencilZFail]),
                                glStencilOperation(s[twoSided ? kRsCcwStencilPass : kRsStencilPass]));
            break;
        }
        case kRsStencilWriteMask: glStencilMask(s[kRsStencilWriteMask]); break;
        case kRsMultiSampleAntiAlias: enable(GL_MULTISAMPLE, s[kRsMultiSampleAntiAlias] != 0); break;
        case kRsScissorTestEnable: enable(GL_SCISSOR_TEST, s[kRsScissorTestEnable] != 0); break;
        case kRsSrgbWriteEnable: enable(GL_FRAMEBUFFER_SRGB, s[kRsSrgbWriteEnable] != 0); break;
        case kRsDepthBias:
        case kRsSlopeScaleDepthBias: {
            // Direct3D's bias is a fraction of the depth range; GL's unit is
            // one step of the 24-bit depth buffer.
            const float bias = floatBits(s[kRsDepthBias]), slope = floatBits(s[kRsSlopeScaleDepthBias]);
            enable(GL_POLYGON_OFFSET_FILL, bias != 0.0f || slope != 0.0f);
            glPolygonOffset(slope, bias * 16777216.0f);
            break;
        }
        default:
            // Alpha test, point sprites and point sizes are the shaders'.
            break;
        }
    }

    // Puts every render state and the viewport back into GL's state (after
    // clears and quad draws, which set their own).
    void applyStates()
    {
        for (uint32_t state : {kRsZEnable, kRsFillMode, kRsZWriteEnable, kRsCullMode, kRsZFunc, kRsAlphaBlendEnable,
                               kRsSrcBlend, kRsColorWriteEnable, kRsColorWriteEnable1, kRsColorWriteEnable2,
                               kRsColorWriteEnable3, kRsStencilEnable, kRsStencilWriteMask, kRsMultiSampleAntiAlias,
                               kRsScissorTestEnable, kRsSrgbWriteEnable, kRsDepthBias})
            applyState(state);
        glViewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
                   static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
        // Rectangle clears borrow the scissor box: the device's is the whole target.
        glScissor(0, 0, width_, height_);
    }

    bool makeTargets(const PresentParameters& params)
    {
        const int width = static_cast<int>(params.backBufferWidth), height = static_cast<int>(params.backBufferHeight);
        width_ = width;
        height_ = height;
        samples_ = std::clamp(static_cast<int>(params.multiSampleType), 0, std::max(0, static_cast<int>(maxSamples_)));
        if (samples_ == 1) samples_ = 0;
        viewport_ = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};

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
        applyStates();
        countObjects();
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
    // row 0 is the top of the picture (clip control puts it there).
    void appendQuad(const QuadDraw& q, std::vector<QuadVertex>& out) const
    {
        const float sx = 2.0f / static_cast<float>(width_), sy = 2.0f / static_cast<float>(height_);
        auto clipX = [&](float px) { return px * sx - 1.0f; };
        auto clipY = [&](float py) { return 1.0f - py * sy; };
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
        countObjects();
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
        countObjects();
    }

    // GL objects this backend holds now.
    void countObjects()
    {
        uint32_t n = static_cast<uint32_t>(textures_.size());
        for (GLuint name : {drawFbo_, drawRbo_[0], drawRbo_[1], resolveFbo_, resolveRbo_, program_, vao_, vbo_, white_})
            n += name != 0;
        stats_.liveObjects = n;
    }

    void freeTargets()
    {
        if (drawFbo_) glDeleteFramebuffers(1, &drawFbo_);
        if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
        if (drawRbo_[0]) glDeleteRenderbuffers(2, drawRbo_);
        if (resolveRbo_) glDeleteRenderbuffers(1, &resolveRbo_);
        drawFbo_ = resolveFbo_ = resolveRbo_ = 0;
        drawRbo_[0] = drawRbo_[1] = 0;
        countObjects();
    }

    // Shows the frame in the window's back buffer; no render state applies.
    void blitToWindow()
    {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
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
        applyStates();
    }

    Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLint maxSamples_ = 0;
    GLuint drawFbo_ = 0, drawRbo_[2] = {0, 0};
    GLuint resolveFbo_ = 0, resolveRbo_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    std::array<uint32_t, kRenderStateCount> states_{};
    Viewport viewport_;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    bool quadFailed_ = false;
    std::unordered_map<uint32_t, GLuint> textures_;
    uint32_t nextTexture_ = 1;
};

}  // namespace

std::unique_ptr<GraphicsBackend> createGlGraphics() { return std::make_unique<GlGraphics>(); }

}  // namespace platform
