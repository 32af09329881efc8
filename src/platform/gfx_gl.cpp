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
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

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
        glThread_ = std::this_thread::get_id();
        GLint depthSamples = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_SAMPLES, 1, &depthSamples);
        if (depthSamples > 0) maxSamples_ = std::min(maxSamples_, depthSamples);
        s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        srgbDecode_ = epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode");
        srgbS3tc_ = epoxy_has_gl_extension("GL_EXT_texture_sRGB") ||
                    epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc_srgb");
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
        resetTargets();
        return true;
    }

    void destroy() override
    {
        if (!context_) return;
        ScopedDriverAllocations driver;
        freeTargetObjects();
        freeTargets();
        freeTextures();
        freeDrawObjects();
        closeContext();
    }

    bool isCreated() const override { return context_ != nullptr && drawFbo_ != 0; }

    bool resetDevice(const PresentParameters& params) override
    {
        if (!isCreated() || params.backBufferWidth == 0 || params.backBufferHeight == 0) return false;
        ScopedDriverAllocations driver;
        forgetAllFbos();  // they hold the old back buffer
        freeTargets();
        ++stats_.resets;
        params_ = params;
        if (!makeTargets(params)) {
            freeTargets();
            return false;
        }
        resetTargets();
        return true;
    }

    DeviceStatus testCooperativeLevel() override { return isCreated() ? DeviceStatus::Ok : DeviceStatus::Failed; }

    bool beginScene() override
    {
        if (!isCreated()) return false;
        fboDirty_ = true;
        bindTargets();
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
        bindTargets();
        int tw = 0, th = 0;
        targetSize(tw, th);
        if (rect) {
            const int x1 = std::clamp(rect->x1, 0, tw), x2 = std::clamp(rect->x2, 0, tw);
            const int y1 = std::clamp(rect->y1, 0, th), y2 = std::clamp(rect->y2, 0, th);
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
        if (!context_) return;
        if (it == textures_.end()) {
            ScopedDriverAllocations driver;
            destroyDeviceTexture(handle);
            return;
        }
        ScopedDriverAllocations driver;
        glDeleteTextures(1, &it->second);
        textures_.erase(it);
        images_.erase(handle);
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
        countObjects();
    }

    // ---- Image textures ----
    // 8-bit colour gets sRGB storage whose decoding is skipped unless a
    // sampler asks for it (EXT_texture_sRGB_decode); without that extension
    // it is plain RGBA8. Block formats go compressed when S3TC is offered
    // (and not refused by QTX_NO_S3TC), else through the CPU decoder.
    uint32_t createImageTexture(const ImageDesc& desc, const ImageLevel* levels) override
    {
        if (!context_ || !levels || desc.levels == 0 || desc.width == 0 || desc.height == 0) return 0;
        const uint32_t faces = desc.cube ? 6 : 1;
        for (uint32_t i = 0; i < faces * desc.levels; ++i)
            if (!levels[i].data || levels[i].size < imageLevelBytes(desc.format, levels[i].width, levels[i].height))
                return 0;
        ScopedDriverAllocations driver;
        const bool block = desc.format == ImageFormat::Dxt1 || desc.format == ImageFormat::Dxt3 ||
                           desc.format == ImageFormat::Dxt5;
        const bool compressed = block && s3tc_ && compressedUploadsAllowed();
        const GLenum target = desc.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        GLenum internal = GL_RGBA8, format = GL_BGRA, type = GL_UNSIGNED_INT_8_8_8_8_REV;
        GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        bool colour8 = false;
        switch (desc.format) {
        case ImageFormat::Xrgb8: swizzle[3] = GL_ONE; [[fallthrough]];
        case ImageFormat::Argb8: colour8 = true; break;
        case ImageFormat::A8:
        case ImageFormat::L8:
            internal = GL_R8;
            format = GL_RED;
            type = GL_UNSIGNED_BYTE;
            if (desc.format == ImageFormat::A8) swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO, swizzle[3] = GL_RED;
            else swizzle[0] = swizzle[1] = swizzle[2] = GL_RED, swizzle[3] = GL_ONE;
            break;
        case ImageFormat::R32F:
            internal = GL_R32F;
            format = GL_RED;
            type = GL_FLOAT;
            swizzle[1] = swizzle[2] = swizzle[3] = GL_ONE;
            break;
        case ImageFormat::Rgba32F:
            internal = GL_RGBA32F;
            format = GL_RGBA;
            type = GL_FLOAT;
            break;
        case ImageFormat::Dxt1:
        case ImageFormat::Dxt3:
        case ImageFormat::Dxt5:
            colour8 = true;
            if (compressed) {
                const bool srgb = srgbDecode_ && srgbS3tc_;
                internal = desc.format == ImageFormat::Dxt1 ? (srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
                                                                    : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT)
                           : desc.format == ImageFormat::Dxt3 ? (srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT
                                                                      : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT)
                                                              : (srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT
                                                                      : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
            }
            break;
        }
        if (colour8 && !compressed) internal = srgbDecode_ ? GL_SRGB8_ALPHA8 : GL_RGBA8;
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(target, name);
        glTexStorage2D(target, GLsizei(desc.levels), internal, GLsizei(desc.width), GLsizei(desc.height));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        std::vector<uint32_t> decoded;
        for (uint32_t face = 0; face < faces; ++face)
            for (uint32_t mip = 0; mip < desc.levels; ++mip) {
                const ImageLevel& l = levels[face * desc.levels + mip];
                const GLenum at = desc.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
                if (compressed) {
                    glCompressedTexSubImage2D(at, GLint(mip), 0, 0, GLsizei(l.width), GLsizei(l.height), internal,
                                              GLsizei(imageLevelBytes(desc.format, l.width, l.height)), l.data);
                    ++stats_.compressedUploads;
                } else if (block) {
                    decodeImageLevel(desc.format, l, decoded);
                    glTexSubImage2D(at, GLint(mip), 0, 0, GLsizei(l.width), GLsizei(l.height), format, type,
                                    decoded.data());
                    ++stats_.decodedUploads;
                } else {
                    glTexSubImage2D(at, GLint(mip), 0, 0, GLsizei(l.width), GLsizei(l.height), format, type, l.data);
                }
            }
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(desc.levels - 1));
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, desc.levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (colour8 && srgbDecode_) glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
        glBindTexture(target, 0);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &name);
            return 0;
        }
        uint32_t handle = nextTexture_++;
        textures_[handle] = name;
        images_[handle] = ImageInfo{desc.format, desc.levels, desc.cube};
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
        ++stats_.imageTextures;
        countObjects();
        return handle;
    }

    bool readImageTexture(uint32_t handle, uint32_t face, uint32_t level, std::vector<uint32_t>& argb) override
    {
        auto it = textures_.find(handle);
        auto info = images_.find(handle);
        if (!context_ || it == textures_.end() || info == images_.end() || level >= info->second.levels ||
            face >= (info->second.cube ? 6u : 1u))
            return false;
        ScopedDriverAllocations driver;
        const GLenum target = info->second.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        const GLenum at = info->second.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        glBindTexture(target, it->second);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(at, GLint(level), GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(at, GLint(level), GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) return false;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        const size_t n = size_t(w) * size_t(h);
        argb.resize(n);
        // The swizzle does not apply to reads: one-channel formats are read
        // as their channel and placed as sampling would show them.
        const ImageFormat f = info->second.format;
        if (f == ImageFormat::A8 || f == ImageFormat::L8) {
            std::vector<uint8_t> bytes(n);
            glGetTexImage(at, GLint(level), GL_RED, GL_UNSIGNED_BYTE, bytes.data());
            ImageLevel l{bytes.data(), n, uint32_t(w), uint32_t(h)};
            decodeImageLevel(f, l, argb);
        } else if (f == ImageFormat::R32F || f == ImageFormat::Rgba32F) {
            std::vector<float> floats(n * (f == ImageFormat::R32F ? 1 : 4));
            glGetTexImage(at, GLint(level), f == ImageFormat::R32F ? GL_RED : GL_RGBA, GL_FLOAT, floats.data());
            ImageLevel l{floats.data(), floats.size() * sizeof(float), uint32_t(w), uint32_t(h)};
            decodeImageLevel(f, l, argb);
        } else {
            glGetTexImage(at, GLint(level), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
            if (f == ImageFormat::Xrgb8)
                for (uint32_t& v : argb) v |= 0xFF000000u;
        }
        glBindTexture(target, 0);
        return glGetError() == GL_NO_ERROR;
    }

    bool compressedTextures() const override { return s3tc_ && compressedUploadsAllowed(); }

    // ---- Resources: made on any thread, GL objects on the device thread ----

    uint32_t createBuffer(BufferKind kind, uint32_t size, const void* data) override
    {
        if (size == 0) return 0;
        auto b = std::make_unique<GlBuffer>();
        b->kind = kind;
        b->bytes.assign(size, 0);
        if (data) std::memcpy(b->bytes.data(), data, size);
        b->dirtyLo = 0, b->dirtyHi = size;
        std::lock_guard<std::mutex> lock(resources_);
        const uint32_t handle = nextObject_++;
        buffers_[handle] = std::move(b);
        return handle;
    }
    void* lockBuffer(uint32_t handle, uint32_t offset, uint32_t size) override
    {
        std::lock_guard<std::mutex> lock(resources_);
        auto it = buffers_.find(handle);
        if (it == buffers_.end() || uint64_t(offset) + size > it->second->bytes.size()) return nullptr;
        GlBuffer& b = *it->second;
        b.lockLo = offset, b.lockHi = offset + size, b.locked = true;
        return b.bytes.data() + offset;
    }
    bool unlockBuffer(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(resources_);
        auto it = buffers_.find(handle);
        if (it == buffers_.end()) return false;
        GlBuffer& b = *it->second;
        if (b.locked && b.lockHi > b.lockLo) {
            b.dirtyLo = std::min(b.dirtyLo, b.lockLo);
            b.dirtyHi = std::max(b.dirtyHi, b.lockHi);
        }
        b.locked = false;
        return true;
    }
    void destroyBuffer(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(resources_);
        auto it = buffers_.find(handle);
        if (it == buffers_.end()) return;
        if (it->second->name) deadBuffers_.push_back(it->second->name);
        buffers_.erase(it);
    }
    uint32_t createShader(ShaderStage stage, const std::string& glsl, const std::string& name) override
    {
        if (glsl.empty()) return 0;
        auto sh = std::make_unique<GlShader>();
        sh->stage = stage;
        sh->glsl = glsl;
        sh->name = name;
        std::lock_guard<std::mutex> lock(resources_);
        const uint32_t handle = nextObject_++;
        shaders_[handle] = std::move(sh);
        return handle;
    }
    void destroyShader(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(resources_);
        auto it = shaders_.find(handle);
        if (it == shaders_.end()) return;
        if (it->second->program) deadPrograms_.push_back(it->second->program);
        shaders_.erase(it);
    }
    uint32_t createVertexDeclaration(const VertexElement* elements, size_t count) override
    {
        if (!vertexDeclarationValid(elements, count)) return 0;
        auto d = std::make_unique<GlDeclaration>();
        for (size_t i = 0; i < count && elements[i].stream != kDeclEndStream; ++i) {
            d->elements.push_back(elements[i]);
            d->streams |= 1u << elements[i].stream;
        }
        std::lock_guard<std::mutex> lock(resources_);
        const uint32_t handle = nextObject_++;
        declarations_[handle] = std::move(d);
        return handle;
    }
    void destroyVertexDeclaration(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(resources_);
        auto it = declarations_.find(handle);
        if (it == declarations_.end()) return;
        if (it->second->vao) deadVaos_.push_back(it->second->vao);
        declarations_.erase(it);
    }

    // ---- Device state of the draws ----

    bool setVertexShader(uint32_t handle) override
    {
        if (!isCreated()) return false;
        vertexShader_ = handle;
        return true;
    }
    bool setPixelShader(uint32_t handle) override
    {
        if (!isCreated()) return false;
        pixelShader_ = handle;
        return true;
    }
    bool setVertexShaderConstantF(uint32_t first, const float* data, uint32_t count4) override
    {
        return setConstants(vsRegisters_, kVertexShaderRegisters, vsDirty_, first, data, count4);
    }
    bool setPixelShaderConstantF(uint32_t first, const float* data, uint32_t count4) override
    {
        return setConstants(psRegisters_, kPixelShaderRegisters, psDirty_, first, data, count4);
    }
    bool setVertexDeclaration(uint32_t handle) override
    {
        if (!isCreated()) return false;
        declaration_ = handle;
        streamsDirty_ = true;
        return true;
    }
    bool setStreamSource(uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride) override
    {
        if (!isCreated() || stream >= kMaxStreams) return false;
        streams_[stream] = Stream{buffer, offset, stride};
        streamsDirty_ = true;
        return true;
    }
    bool setStreamSourceFreq(uint32_t stream, uint32_t setting) override
    {
        if (!isCreated() || stream >= kMaxStreams) return false;
        streamFreq_[stream] = setting;
        streamsDirty_ = true;
        return true;
    }
    bool setIndices(uint32_t buffer) override
    {
        if (!isCreated()) return false;
        indices_ = buffer;
        streamsDirty_ = true;
        return true;
    }
    bool setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        const int unit = samplerUnit(sampler);
        if (!isCreated() || unit < 0) return false;
        uint32_t& w = samplerWords_[unit];
        auto put = [&](int shift, uint32_t bitsWide, uint32_t v) {
            const uint32_t mask = ((1u << bitsWide) - 1) << shift;
            w = (w & ~mask) | ((v << shift) & mask);
        };
        switch (type) {
        case kSampMinFilter: put(0, 4, value); break;
        case kSampMipFilter: put(4, 4, value); break;
        case kSampMagFilter: put(8, 4, value); break;
        case kSampAddressU: put(12, 4, value); break;
        case kSampAddressV: put(16, 4, value); break;
        case kSampAddressW: put(20, 4, value); break;
        case kSampMaxAnisotropy: put(24, 5, std::min(value, 31u)); break;
        case kSampSrgbTexture: put(31, 1, value != 0); break;
        default: return true;
        }
        samplersDirty_ |= 1u << unit;
        return true;
    }
    bool setTexture(uint32_t sampler, uint32_t texture) override
    {
        const int unit = samplerUnit(sampler);
        if (!isCreated() || unit < 0) return false;
        unitTextures_[unit] = texture;
        texturesDirty_ |= 1u << unit;
        return true;
    }
    bool setScissorRect(const ClearRect& r) override
    {
        if (!isCreated()) return false;
        scissor_ = r;
        applyScissor();
        return true;
    }
    bool drawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        const GLenum mode = primitiveMode(type);
        if (!isCreated() || mode == GL_NONE) return false;
        ScopedDriverAllocations driver;
        if (!prepareDraw(false)) return true;
        glDrawArraysInstanced(mode, static_cast<GLint>(startVertex), vertexCount(type, primitiveCount),
                              instanceCount());
        ++stats_.draws;
        return true;
    }
    bool drawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex,
                              uint32_t primitiveCount) override
    {
        const GLenum mode = primitiveMode(type);
        if (!isCreated() || mode == GL_NONE) return false;
        ScopedDriverAllocations driver;
        if (!prepareDraw(true)) return true;
        const uint32_t size = indexSize_;
        glDrawElementsInstancedBaseVertex(mode, vertexCount(type, primitiveCount),
                                          size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                          reinterpret_cast<const void*>(uintptr_t(startIndex) * size),
                                          instanceCount(), baseVertex);
        ++stats_.draws;
        return true;
    }


    // ---- Render targets, depth surfaces, lockable textures and queries ----

    uint32_t createRenderTargetSurface(int width, int height, uint32_t format, uint32_t samples) override
    {
        return makeSurface(false, width, height, format, samples);
    }
    uint32_t createDepthStencilSurface(int width, int height, uint32_t samples) override
    {
        return makeSurface(true, width, height, kFormatD24S8, samples);
    }
    void destroySurface(uint32_t handle) override
    {
        auto it = surfaces_.find(handle);
        if (!context_ || it == surfaces_.end()) return;
        ScopedDriverAllocations driver;
        forgetFbosOf(SurfaceRef{SurfaceKind::Surface, handle});
        if (it->second.rbo) glDeleteRenderbuffers(1, &it->second.rbo);
        surfaces_.erase(it);
        countObjects();
    }
    uint32_t createDeviceTexture(int width, int height, uint32_t format, uint32_t usage, uint32_t pool) override
    {
        if (!context_ || !deviceTextureAccepted(width, height, format, usage, pool)) return 0;
        // The GL texture is made on the device's thread at its first use;
        // lockable ones keep a CPU copy that any thread may fill.
        auto t = std::make_unique<GlDevTexture>();
        t->width = width, t->height = height, t->format = format, t->usage = usage, t->pool = pool;
        if (usage == kUsageDynamic || pool == kPoolSystemMem) {
            t->pitch = deviceTexturePitch(width, format);
            t->cpu.assign(size_t(t->pitch) * uint32_t(height), 0);
            t->dirty = true;
        }
        std::lock_guard<std::mutex> lock(devLock_);
        const uint32_t handle = nextTexture_++;
        devTextures_[handle] = std::move(t);
        return handle;
    }
    void* lockDeviceTexture(uint32_t handle, bool readOnly, uint32_t* pitch) override
    {
        std::lock_guard<std::mutex> lock(devLock_);
        auto it = devTextures_.find(handle);
        GlDevTexture* t = it != devTextures_.end() ? it->second.get() : nullptr;
        if (!t || t->cpu.empty() || t->locked) {
            if (pitch) *pitch = 0;
            return nullptr;
        }
        t->locked = true;
        t->lockedForWrite = !readOnly;
        if (pitch) *pitch = t->pitch;
        return t->cpu.data();
    }
    bool unlockDeviceTexture(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(devLock_);
        auto it = devTextures_.find(handle);
        if (it == devTextures_.end() || !it->second->locked) return false;
        it->second->locked = false;
        if (it->second->lockedForWrite) it->second->dirty = true;
        return true;
    }
    bool getRenderTarget(uint32_t slot, SurfaceRef& out) override
    {
        out = slot < kRenderTargetSlots ? targets_[slot] : SurfaceRef{};
        return isCreated() && out.kind != SurfaceKind::None;
    }
    bool setRenderTarget(uint32_t slot, const SurfaceRef& surface) override
    {
        if (!isCreated() || slot >= kRenderTargetSlots) return false;
        if (surface.kind == SurfaceKind::None ? slot == 0 : !colourSurface(surface)) return false;
        if (targets_[slot] == surface) return true;
        targets_[slot] = surface;
        fboDirty_ = true;
        return true;
    }
    bool getDepthStencilSurface(SurfaceRef& out) override
    {
        out = depth_;
        return isCreated() && out.kind != SurfaceKind::None;
    }
    bool setDepthStencilSurface(const SurfaceRef& surface) override
    {
        if (!isCreated()) return false;
        if (surface.kind != SurfaceKind::None && surface.kind != SurfaceKind::BackBuffer && !depthSurface(surface))
            return false;
        if (depth_ == surface) return true;
        depth_ = surface;
        fboDirty_ = true;
        return true;
    }
    bool surfaceSize(const SurfaceRef& surface, int& width, int& height) override
    {
        const SurfaceDesc d = describe(surface);
        width = d.width, height = d.height;
        return d.exists && d.width > 0;
    }
    bool stretchRect(const SurfaceRef& source, const ClearRect* sourceRect, const SurfaceRef& destination,
                     const ClearRect* destinationRect) override
    {
        int sw = 0, sh = 0, dw = 0, dh = 0;
        ClearRect s, d;
        if (!colourSurface(source) || !colourSurface(destination) || nullFormat(source) || nullFormat(destination) ||
            !surfaceSize(source, sw, sh) || !surfaceSize(destination, dw, dh) ||
            !resolveCopyRects(sw, sh, dw, dh, sourceRect, destinationRect, s, d))
            return false;
        // Multisampled surfaces copy only rectangle for rectangle.
        const bool sameSize = s.x2 - s.x1 == d.x2 - d.x1 && s.y2 - s.y1 == d.y2 - d.y1;
        if (!sameSize && (samplesOf(source) || samplesOf(destination))) return false;
        ScopedDriverAllocations driver;
        while (glGetError() != GL_NO_ERROR) {
        }
        if (!attachFor(GL_READ_FRAMEBUFFER, source, blitFbo_[0]) ||
            !attachFor(GL_DRAW_FRAMEBUFFER, destination, blitFbo_[1]))
            return finishBlit(false);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(s.x1, s.y1, s.x2, s.y2, d.x1, d.y1, d.x2, d.y2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        return finishBlit(glGetError() == GL_NO_ERROR);
    }
    bool getRenderTargetData(const SurfaceRef& source, uint32_t texture) override
    {
        int sw = 0, sh = 0;
        if (!colourSurface(source) || nullFormat(source) || !surfaceSize(source, sw, sh)) return false;
        GlDevTexture* t = nullptr;
        {
            std::lock_guard<std::mutex> lock(devLock_);
            auto it = devTextures_.find(texture);
            t = it != devTextures_.end() ? it->second.get() : nullptr;
            if (!t || t->cpu.empty() || t->locked || t->format != kFormatA8R8G8B8 || t->width != sw ||
                t->height != sh)
                return false;
        }
        ScopedDriverAllocations driver;
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint resolveRbo = 0;
        bool ok = attachFor(GL_READ_FRAMEBUFFER, source, blitFbo_[0]);
        if (ok && samplesOf(source)) {
            // A multisampled surface is resolved first.
            glGenRenderbuffers(1, &resolveRbo);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveRbo);
            glRenderbufferStorage(GL_RENDERBUFFER, colourInternal(kFormatA8R8G8B8), sw, sh);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo_[1]);
            detachAll(GL_DRAW_FRAMEBUFFER);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRbo);
            glDisable(GL_SCISSOR_TEST);
            glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, blitFbo_[1]);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        }
        if (ok) {
            std::lock_guard<std::mutex> lock(devLock_);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glPixelStorei(GL_PACK_ROW_LENGTH, GLint(t->pitch / 4));
            // Rows run top first in our framebuffers, as in the texture.
            glReadPixels(0, 0, sw, sh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, t->cpu.data());
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            t->dirty = true;
        }
        if (resolveRbo) glDeleteRenderbuffers(1, &resolveRbo);
        return finishBlit(ok && glGetError() == GL_NO_ERROR);
    }
    uint32_t createQuery() override
    {
        if (!isCreated()) return 0;
        ScopedDriverAllocations driver;
        GLuint name = 0;
        glGenQueries(1, &name);
        if (!name) return 0;
        const uint32_t handle = nextObject_++;
        queries_[handle] = GlQuery{name, false};
        countObjects();
        return handle;
    }
    void destroyQuery(uint32_t handle) override
    {
        auto it = queries_.find(handle);
        if (!context_ || it == queries_.end()) return;
        if (activeQuery_ == handle) {
            glEndQuery(GL_SAMPLES_PASSED);
            activeQuery_ = 0;
        }
        glDeleteQueries(1, &it->second.name);
        queries_.erase(it);
        countObjects();
    }
    bool issueQuery(uint32_t handle, bool begin) override
    {
        auto it = queries_.find(handle);
        if (!isCreated() || it == queries_.end()) return false;
        if (begin) {
            // One query counts at a time.
            if (activeQuery_) return false;
            glBeginQuery(GL_SAMPLES_PASSED, it->second.name);
            activeQuery_ = handle;
            it->second.issued = false;
            return true;
        }
        if (activeQuery_ != handle) return false;
        glEndQuery(GL_SAMPLES_PASSED);
        activeQuery_ = 0;
        it->second.issued = true;
        return true;
    }
    QueryStatus getQueryData(uint32_t handle, uint32_t& samples) override
    {
        samples = 0;
        auto it = queries_.find(handle);
        if (!isCreated() || it == queries_.end()) return QueryStatus::Failed;
        if (!it->second.issued) return QueryStatus::NotReady;
        // Never waits: an answer not there yet is "not ready".
        GLuint available = 0;
        glGetQueryObjectuiv(it->second.name, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) return QueryStatus::NotReady;
        GLuint count = 0;
        glGetQueryObjectuiv(it->second.name, GL_QUERY_RESULT, &count);
        samples = count;
        return QueryStatus::Ok;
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
    struct GlBuffer {
        BufferKind kind = BufferKind::Vertex;
        std::vector<uint8_t> bytes;
        uint32_t dirtyLo = 0, dirtyHi = 0;  // the range to send before the next draw
        uint32_t lockLo = 0, lockHi = 0;
        bool locked = false;
        GLuint name = 0;
    };
    struct GlShader {
        ShaderStage stage = ShaderStage::Vertex;
        std::string glsl, name;
        GLuint program = 0;
        bool failed = false;
    };
    struct GlDeclaration {
        std::vector<VertexElement> elements;
        uint32_t streams = 0;
        GLuint vao = 0;
    };
    struct Stream {
        uint32_t buffer = 0, offset = 0, stride = 0;
    };
    struct Range {
        uint32_t lo = ~0u, hi = 0;
    };

    static int samplerUnit(uint32_t sampler)
    {
        if (sampler < kPixelSamplers) return static_cast<int>(sampler);
        if (sampler >= kVertexSampler0 && sampler < kVertexSampler0 + kVertexSamplers)
            return static_cast<int>(kVertexSamplerUnit0 + sampler - kVertexSampler0);
        return -1;
    }
    static GLenum primitiveMode(uint32_t type)
    {
        switch (type) {
        case kPrimPointList: return GL_POINTS;
        case kPrimLineList: return GL_LINES;
        case kPrimLineStrip: return GL_LINE_STRIP;
        case kPrimTriangleList: return GL_TRIANGLES;
        case kPrimTriangleStrip: return GL_TRIANGLE_STRIP;
        case kPrimTriangleFan: return GL_TRIANGLE_FAN;
        default: return GL_NONE;
        }
    }
    static GLsizei vertexCount(uint32_t type, uint32_t primitives)
    {
        uint64_t n = primitives;
        switch (type) {
        case kPrimLineList: n *= 2; break;
        case kPrimLineStrip: n += 1; break;
        case kPrimTriangleList: n *= 3; break;
        case kPrimTriangleStrip:
        case kPrimTriangleFan: n += 2; break;
        default: break;
        }
        return static_cast<GLsizei>(std::min<uint64_t>(n, 0x7FFFFFFF));
    }
    GLsizei instanceCount() const
    {
        const uint32_t f = streamFreq_[0];
        return (f & kStreamIndexedData) && (f & 0x3FFFFFFFu) ? static_cast<GLsizei>(f & 0x3FFFFFFFu) : 1;
    }
    bool setConstants(std::vector<float>& regs, uint32_t limit, Range& dirty, uint32_t first, const float* data,
                      uint32_t count4)
    {
        if (!isCreated() || !data || uint64_t(first) + count4 > limit) return false;
        if (regs.size() < size_t(limit) * 4) regs.assign(size_t(limit) * 4, 0.0f);
        std::memcpy(&regs[size_t(first) * 4], data, size_t(count4) * 16);
        dirty.lo = std::min(dirty.lo, first);
        dirty.hi = std::max(dirty.hi, first + count4);
        return true;
    }
    void applyScissor()
    {
        const int x1 = std::clamp(scissor_.x1, 0, width_), x2 = std::clamp(scissor_.x2, 0, width_);
        const int y1 = std::clamp(scissor_.y1, 0, height_), y2 = std::clamp(scissor_.y2, 0, height_);
        glScissor(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
    }

    // The GL objects of destroyed resources go here, on the device thread.
    void releaseDeadObjects()
    {
        std::lock_guard<std::mutex> lock(resources_);
        if (!deadBuffers_.empty()) glDeleteBuffers(GLsizei(deadBuffers_.size()), deadBuffers_.data());
        for (GLuint p : deadPrograms_) glDeleteProgram(p);
        if (!deadVaos_.empty()) glDeleteVertexArrays(GLsizei(deadVaos_.size()), deadVaos_.data());
        deadBuffers_.clear(), deadPrograms_.clear(), deadVaos_.clear();
    }
    // The buffer's GL object, made and brought up to date; 0 when unknown.
    GLuint bufferName(uint32_t handle, BufferKind* kind = nullptr)
    {
        auto it = buffers_.find(handle);
        if (it == buffers_.end()) return 0;
        GlBuffer& b = *it->second;
        if (!b.name) {
            glCreateBuffers(1, &b.name);
            glNamedBufferStorage(b.name, GLsizeiptr(b.bytes.size()), b.bytes.data(), GL_DYNAMIC_STORAGE_BIT);
            b.dirtyLo = b.dirtyHi = 0;
        } else if (b.dirtyHi > b.dirtyLo) {
            glNamedBufferSubData(b.name, b.dirtyLo, b.dirtyHi - b.dirtyLo, b.bytes.data() + b.dirtyLo);
        }
        b.dirtyLo = uint32_t(b.bytes.size()), b.dirtyHi = 0;
        if (kind) *kind = b.kind;
        return b.name;
    }
    // The separable program of a shader, compiled at its first use; 0 when
    // unknown, of the other stage, or not compiling (reported once).
    GLuint programOf(uint32_t handle, ShaderStage stage)
    {
        auto it = shaders_.find(handle);
        if (it == shaders_.end() || it->second->stage != stage) return 0;
        GlShader& sh = *it->second;
        if (sh.program || sh.failed) return sh.program;
        const char* text = sh.glsl.c_str();
        GLuint program = glCreateShaderProgramv(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                                                1, &text);
        GLint ok = 0;
        if (program) glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            if (program) glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "qtx: shader \"%s\" does not compile: %s\n", sh.name.c_str(), log);
            if (program) glDeleteProgram(program);
            sh.failed = true;
            return 0;
        }
        sh.program = program;
        return program;
    }
    GLuint samplerObject(uint32_t word)
    {
        auto it = samplerObjects_.find(word);
        if (it != samplerObjects_.end()) return it->second;
        GLuint s = 0;
        glCreateSamplers(1, &s);
        const uint32_t minF = word & 0xF, mipF = (word >> 4) & 0xF, magF = (word >> 8) & 0xF;
        const bool minLinear = minF >= kFilterLinear;
        GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
        if (mipF == kFilterPoint) min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mipF >= kFilterLinear) min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magF >= kFilterLinear ? GL_LINEAR : GL_NEAREST);
        auto wrap = [](uint32_t a) -> GLint {
            switch (a) {
            case kAddressMirror: return GL_MIRRORED_REPEAT;
            case kAddressClamp: return GL_CLAMP_TO_EDGE;
            case kAddressBorder: return GL_CLAMP_TO_BORDER;
            case 5: return GL_MIRROR_CLAMP_TO_EDGE;
            default: return GL_REPEAT;
            }
        };
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap((word >> 12) & 0xF));
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap((word >> 16) & 0xF));
        glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap((word >> 20) & 0xF));
        const uint32_t anisotropy = std::max(1u, (word >> 24) & 0x1F);
        if (minF == kFilterAnisotropic && anisotropy > 1 && anisotropic_)
            glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(anisotropy));
        // SRGBTEXTURE: sRGB-capable textures are decoded to linear only when
        // the sampler asks for it.
        if (srgbDecode_)
            glSamplerParameteri(s, GL_TEXTURE_SRGB_DECODE_EXT, (word >> 31) ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
        samplerObjects_[word] = s;
        return s;
    }
    // Everything a draw needs, put into GL's state; false when the draw
    // must be skipped (no program, or one that does not compile).
    bool prepareDraw(bool indexed)
    {
        releaseDeadObjects();
        bindTargets();
        if (!pipeline_) {
            glCreateProgramPipelines(1, &pipeline_);
            glCreateBuffers(3, blocks_);
            glNamedBufferStorage(blocks_[0], kVertexShaderRegisters * 16, nullptr, GL_DYNAMIC_STORAGE_BIT);
            glNamedBufferStorage(blocks_[1], kPixelShaderRegisters * 16, nullptr, GL_DYNAMIC_STORAGE_BIT);
            glNamedBufferStorage(blocks_[2], 16, nullptr, GL_DYNAMIC_STORAGE_BIT);
            anisotropic_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                           epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
            alphaBlock_[0] = ~0u;
            bindingsDirty_ = true;
            countObjects();
        }
        std::lock_guard<std::mutex> lock(resources_);
        const GLuint vs = programOf(vertexShader_, ShaderStage::Vertex);
        const GLuint ps = programOf(pixelShader_, ShaderStage::Pixel);
        auto decl = declarations_.find(declaration_);
        if (!vs || !ps || decl == declarations_.end()) {
            ++stats_.skippedDraws;
            return false;
        }
        if (bindingsDirty_) {
            glUseProgram(0);
            glBindProgramPipeline(pipeline_);
            glBindBufferBase(GL_UNIFORM_BUFFER, kVertexRegisterBlock, blocks_[0]);
            glBindBufferBase(GL_UNIFORM_BUFFER, kPixelRegisterBlock, blocks_[1]);
            glBindBufferBase(GL_UNIFORM_BUFFER, kAlphaTestBlock, blocks_[2]);
            samplersDirty_ = texturesDirty_ = 0xFFFFFu;
            streamsDirty_ = true;
            boundVao_ = 0;
            boundVs_ = boundPs_ = 0;
            bindingsDirty_ = false;
        }
        if (vs != boundVs_) glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, boundVs_ = vs);
        if (ps != boundPs_) glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, boundPs_ = ps);

        GlDeclaration& d = *decl->second;
        if (!d.vao) {
            glCreateVertexArrays(1, &d.vao);
            for (const VertexElement& e : d.elements) {
                const GLuint loc = GLuint(vertexInputLocation(e.usage, e.usageIndex));
                glEnableVertexArrayAttrib(d.vao, loc);
                glVertexArrayAttribBinding(d.vao, loc, e.stream);
                switch (e.type) {
                case kDeclFloat1: case kDeclFloat2: case kDeclFloat3: case kDeclFloat4:
                    glVertexArrayAttribFormat(d.vao, loc, e.type + 1, GL_FLOAT, GL_FALSE, e.offset);
                    break;
                case kDeclColor: glVertexArrayAttribFormat(d.vao, loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, e.offset); break;
                case kDeclUbyte4: glVertexArrayAttribIFormat(d.vao, loc, 4, GL_UNSIGNED_BYTE, e.offset); break;  // integers
                case kDeclUbyte4N: glVertexArrayAttribFormat(d.vao, loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, e.offset); break;
                case kDeclFloat16x2: glVertexArrayAttribFormat(d.vao, loc, 2, GL_HALF_FLOAT, GL_FALSE, e.offset); break;
                case kDeclFloat16x4: glVertexArrayAttribFormat(d.vao, loc, 4, GL_HALF_FLOAT, GL_FALSE, e.offset); break;
                default: break;
                }
            }
            streamsDirty_ = true;
        }
        if (d.vao != boundVao_) {
            glBindVertexArray(boundVao_ = d.vao);
            streamsDirty_ = true;
        }
        // Buffers are brought up to date at every draw (another thread may
        // have changed them); the bindings only when something changed.
        for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
            if (!(d.streams & (1u << stream))) continue;
            const Stream& st = streams_[stream];
            const GLuint name = bufferName(st.buffer);
            if (streamsDirty_) {
                glVertexArrayVertexBuffer(d.vao, stream, name, st.offset, GLsizei(st.stride));
                const uint32_t f = streamFreq_[stream];
                glVertexArrayBindingDivisor(d.vao, stream, (f & kStreamInstanceData) ? (f & 0x3FFFFFFFu) : 0);
            }
        }
        if (indexed) {
            BufferKind kind = BufferKind::Index16;
            const GLuint name = bufferName(indices_, &kind);
            if (!name || kind == BufferKind::Vertex) {
                ++stats_.skippedDraws;  // no index buffer to draw from
                return false;
            }
            indexSize_ = kind == BufferKind::Index32 ? 4 : 2;
            if (streamsDirty_ || name != boundIndices_) glVertexArrayElementBuffer(d.vao, boundIndices_ = name);
        }
        streamsDirty_ = false;
        if (vsDirty_.hi > vsDirty_.lo) {
            glNamedBufferSubData(blocks_[0], vsDirty_.lo * 16, (vsDirty_.hi - vsDirty_.lo) * 16, &vsRegisters_[vsDirty_.lo * 4]);
            vsDirty_ = Range{};
        }
        if (psDirty_.hi > psDirty_.lo) {
            glNamedBufferSubData(blocks_[1], psDirty_.lo * 16, (psDirty_.hi - psDirty_.lo) * 16, &psRegisters_[psDirty_.lo * 4]);
            psDirty_ = Range{};
        }
        const uint32_t alpha[4] = {states_[kRsAlphaTestEnable] != 0, states_[kRsAlphaFunc], states_[kRsAlphaRef] & 0xFF, 0};
        if (std::memcmp(alpha, alphaBlock_, sizeof alpha) != 0) {
            std::memcpy(alphaBlock_, alpha, sizeof alpha);
            glNamedBufferSubData(blocks_[2], 0, sizeof alpha, alpha);
        }
        for (uint32_t unit = 0; unit < kSamplerUnits; ++unit) {
            if (samplersDirty_ & (1u << unit)) glBindSampler(unit, samplerObject(samplerWords_[unit]));
            // Textures with a CPU copy are refreshed before every draw.
            const bool refresh = unitTextures_[unit] && !textures_.count(unitTextures_[unit]);
            if ((texturesDirty_ & (1u << unit)) || refresh) glBindTextureUnit(unit, textureName(unitTextures_[unit]));
        }
        samplersDirty_ = texturesDirty_ = 0;
        return true;
    }
    void freeDrawObjects()
    {
        releaseDeadObjects();
        std::lock_guard<std::mutex> lock(resources_);
        for (auto& [h, b] : buffers_)
            if (b->name) glDeleteBuffers(1, &b->name), b->name = 0, b->dirtyLo = 0, b->dirtyHi = uint32_t(b->bytes.size());
        for (auto& [h, sh] : shaders_)
            if (sh->program) glDeleteProgram(sh->program), sh->program = 0;
        for (auto& [h, d] : declarations_)
            if (d->vao) glDeleteVertexArrays(1, &d->vao), d->vao = 0;
        for (auto& [w, s] : samplerObjects_) glDeleteSamplers(1, &s);
        samplerObjects_.clear();
        if (pipeline_) glDeleteProgramPipelines(1, &pipeline_), glDeleteBuffers(3, blocks_);
        pipeline_ = 0;
        blocks_[0] = blocks_[1] = blocks_[2] = 0;
        boundVao_ = boundVs_ = boundPs_ = boundIndices_ = 0;
    }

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
            // With the upper-left origin GL inverts its sense of facing, so
            // faces clockwise on screen (Direct3D's) are GL's back faces.
            enable(GL_CULL_FACE, s[kRsCullMode] == 2 || s[kRsCullMode] == 3);
            glCullFace(s[kRsCullMode] == 2 ? GL_BACK : GL_FRONT);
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
    // clears and copies, which set their own).
    void applyStates()
    {
        for (uint32_t state : {kRsZEnable, kRsFillMode, kRsZWriteEnable, kRsCullMode, kRsZFunc, kRsAlphaBlendEnable,
                               kRsSrcBlend, kRsColorWriteEnable, kRsColorWriteEnable1, kRsColorWriteEnable2,
                               kRsColorWriteEnable3, kRsStencilEnable, kRsStencilWriteMask, kRsMultiSampleAntiAlias,
                               kRsScissorTestEnable, kRsSrgbWriteEnable, kRsDepthBias})
            applyState(state);
        glViewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
                   static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
        // Rectangle clears borrow the scissor box: put the device's back.
        applyScissor();
    }

    bool makeTargets(const PresentParameters& params)
    {
        const int width = static_cast<int>(params.backBufferWidth), height = static_cast<int>(params.backBufferHeight);
        width_ = width;
        height_ = height;
        samples_ = std::clamp(static_cast<int>(params.multiSampleType), 0, std::max(0, static_cast<int>(maxSamples_)));
        if (samples_ == 1) samples_ = 0;
        viewport_ = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
        scissor_ = ClearRect{0, 0, width, height};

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
        fboDirty_ = true;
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

    void freeTextures()
    {
        for (auto& [handle, name] : textures_) glDeleteTextures(1, &name);
        textures_.clear();
        images_.clear();
        stats_.liveTextures = 0;
        countObjects();
    }

    // GL objects this backend holds now.
    void countObjects()
    {
        uint32_t n = static_cast<uint32_t>(textures_.size() + surfaces_.size() + queries_.size() + fbos_.size());
        {
            std::lock_guard<std::mutex> lock(devLock_);
            for (const auto& [h, t] : devTextures_) n += t->name != 0;
        }
        for (GLuint name : {drawFbo_, drawRbo_[0], drawRbo_[1], resolveFbo_, resolveRbo_, pipeline_})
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
        fboDirty_ = true;
        bindTargets();
        applyStates();
    }


    // ---- Render targets: objects, the framebuffers of attachment sets ----
    struct GlSurface {
        bool depth = false;
        int width = 0, height = 0;
        uint32_t format = 0, samples = 0;
        GLuint rbo = 0;  // none for the colourless "NULL" format
    };
    struct GlDevTexture {
        int width = 0, height = 0;
        uint32_t format = 0, usage = 0, pool = 0;
        GLuint name = 0;
        std::vector<uint8_t> cpu;  // lockable textures: the CPU copy
        uint32_t pitch = 0;
        bool locked = false, lockedForWrite = false, dirty = false;
    };
    struct GlQuery {
        GLuint name = 0;
        bool issued = false;  // ended since its last begin
    };
    struct FboKey {
        std::array<SurfaceRef, kRenderTargetSlots> colour{};
        SurfaceRef depth;
        bool operator==(const FboKey&) const = default;
    };

    // 8-bit colour is kept in sRGB-capable storage (when the sampler can
    // skip the decode): SRGBWRITEENABLE encodes into it, and the sampler's
    // sRGB bit decodes from it.
    GLenum colourInternal(uint32_t format) const
    {
        return format == kFormatR32F            ? GL_R32F
               : format == kFormatA8            ? GL_R8
               : format == kFormatA32B32G32R32F ? GL_RGBA32F
               : srgbDecode_                    ? GL_SRGB8_ALPHA8
                                                : GL_RGBA8;
    }

    uint32_t makeSurface(bool depth, int width, int height, uint32_t format, uint32_t samples)
    {
        if (!isCreated() || !renderSurfaceAccepted(depth, width, height, format, samples))
            return 0;
        ScopedDriverAllocations driver;
        GlSurface surface{depth, width, height, format, std::min<uint32_t>(samples, uint32_t(std::max(0, maxSamples_))), 0};
        if (format != kFormatNull) {
            while (glGetError() != GL_NO_ERROR) {
            }
            glGenRenderbuffers(1, &surface.rbo);
            glBindRenderbuffer(GL_RENDERBUFFER, surface.rbo);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(surface.samples),
                                             depth ? GL_DEPTH24_STENCIL8 : colourInternal(format), width, height);
            if (glGetError() != GL_NO_ERROR) {
                glDeleteRenderbuffers(1, &surface.rbo);
                return 0;
            }
        }
        const uint32_t handle = nextObject_++;
        surfaces_[handle] = surface;
        countObjects();
        return handle;
    }

    // The GL texture of a handle, made and refreshed from its CPU copy
    // (device thread); 0 when unknown.
    GLuint textureName(uint32_t handle)
    {
        if (!handle) return 0;
        if (auto it = textures_.find(handle); it != textures_.end()) return it->second;
        std::lock_guard<std::mutex> lock(devLock_);
        if (!deadTextures_.empty()) {
            glDeleteTextures(GLsizei(deadTextures_.size()), deadTextures_.data());
            deadTextures_.clear();
        }
        auto it = devTextures_.find(handle);
        if (it == devTextures_.end()) return 0;
        GlDevTexture& t = *it->second;
        if (!t.name && t.format != kFormatNull) {
            glCreateTextures(GL_TEXTURE_2D, 1, &t.name);
            if (t.format == kFormatD24X8) {
                glTextureStorage2D(t.name, 1, GL_DEPTH_COMPONENT24, t.width, t.height);
                // Sampled as plain depth: our shaders compare.
                glTextureParameteri(t.name, GL_TEXTURE_COMPARE_MODE, GL_NONE);
            } else {
                glTextureStorage2D(t.name, 1, colourInternal(t.format), t.width, t.height);
                if (t.format == kFormatA8) {
                    const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
                    glTextureParameteriv(t.name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
                }
                if (colourInternal(t.format) == GL_SRGB8_ALPHA8)
                    glTextureParameteri(t.name, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
            }
            glTextureParameteri(t.name, GL_TEXTURE_MAX_LEVEL, 0);
            glTextureParameteri(t.name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTextureParameteri(t.name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        if (t.name && t.dirty && !t.locked && !t.cpu.empty()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            if (t.format == kFormatA8)
                glTextureSubImage2D(t.name, 0, 0, 0, t.width, t.height, GL_RED, GL_UNSIGNED_BYTE, t.cpu.data());
            else if (t.format == kFormatA32B32G32R32F)
                glTextureSubImage2D(t.name, 0, 0, 0, t.width, t.height, GL_RGBA, GL_FLOAT, t.cpu.data());
            else
                glTextureSubImage2D(t.name, 0, 0, 0, t.width, t.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                                    t.cpu.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            t.dirty = false;
        }
        return t.name;
    }
    void destroyDeviceTexture(uint32_t handle)
    {
        std::unique_ptr<GlDevTexture> t;
        {
            std::lock_guard<std::mutex> lock(devLock_);
            auto it = devTextures_.find(handle);
            if (it == devTextures_.end()) return;
            t = std::move(it->second);
            devTextures_.erase(it);
            // Lockable textures may go on any thread: their GL texture is let
            // go on the device's thread (they are never attached).
            if (!t->cpu.empty() && std::this_thread::get_id() != glThread_) {
                if (t->name) deadTextures_.push_back(t->name);
                return;
            }
        }
        forgetFbosOf(SurfaceRef{SurfaceKind::Texture, handle});
        if (t->name) glDeleteTextures(1, &t->name);
        for (uint32_t& unit : unitTextures_)
            if (unit == handle) unit = 0;
        countObjects();
    }

    // What the backend holds for a surface.
    SurfaceDesc describe(const SurfaceRef& s)
    {
        SurfaceDesc d;
        if (s.kind == SurfaceKind::BackBuffer) {
            d.exists = isCreated();
            d.width = width_, d.height = height_;
        } else if (s.kind == SurfaceKind::Surface) {
            auto it = surfaces_.find(s.handle);
            if (it == surfaces_.end()) return d;
            d = SurfaceDesc{true, it->second.depth, it->second.format == kFormatNull, it->second.width, it->second.height};
        } else if (s.kind == SurfaceKind::Texture) {
            std::lock_guard<std::mutex> lock(devLock_);
            auto it = devTextures_.find(s.handle);
            if (it == devTextures_.end()) return d;
            const auto& t = *it->second;
            d = SurfaceDesc{true, t.usage == kUsageDepthStencil, t.format == kFormatNull, t.width, t.height};
        }
        return d;
    }
    bool colourSurface(const SurfaceRef& s) { return describe(s).isColour(); }
    // The back buffer's own depth-stencil is not a surface one can name.
    bool depthSurface(const SurfaceRef& s) { return s.kind != SurfaceKind::BackBuffer && describe(s).isDepth(); }
    bool nullFormat(const SurfaceRef& s) { return describe(s).colourless; }
    uint32_t samplesOf(const SurfaceRef& s)
    {
        if (s.kind == SurfaceKind::BackBuffer) return uint32_t(samples_);
        if (s.kind != SurfaceKind::Surface) return 0;
        auto it = surfaces_.find(s.handle);
        return it != surfaces_.end() ? it->second.samples : 0;
    }

    // Attaches a surface to a framebuffer target at `attachment`; false when
    // it has nothing to attach (an unknown object).
    bool attach(GLenum target, GLenum attachment, const SurfaceRef& s, bool depth)
    {
        if (s.kind == SurfaceKind::BackBuffer) {
            glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, drawRbo_[depth ? 1 : 0]);
            return true;
        }
        if (s.kind == SurfaceKind::Surface) {
            auto it = surfaces_.find(s.handle);
            if (it == surfaces_.end()) return false;
            if (it->second.rbo) glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, it->second.rbo);
            return true;
        }
        if (s.kind == SurfaceKind::Texture) {
            const GLuint name = textureName(s.handle);
            if (name) glFramebufferTexture(target, attachment, name, 0);
            return name != 0 || nullFormat(s);
        }
        return false;
    }
    void detachAll(GLenum target)
    {
        for (GLenum a : {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                         GL_DEPTH_STENCIL_ATTACHMENT})
            glFramebufferRenderbuffer(target, a, GL_RENDERBUFFER, 0);
    }
    // One colour surface in a scratch framebuffer for a blit.
    bool attachFor(GLenum target, const SurfaceRef& s, GLuint& fbo)
    {
        if (!fbo) glGenFramebuffers(1, &fbo);
        glBindFramebuffer(target, fbo);
        detachAll(target);
        if (!attach(target, GL_COLOR_ATTACHMENT0, s, false)) return false;
        if (target == GL_READ_FRAMEBUFFER)
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        else
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
        return glCheckFramebufferStatus(target) == GL_FRAMEBUFFER_COMPLETE;
    }
    bool finishBlit(bool ok)
    {
        fboDirty_ = true;
        bindTargets();
        applyStates();
        return ok;
    }

    // The framebuffer of the current attachment set, made once per set.
    GLuint currentFbo()
    {
        FboKey key{targets_, depth_};
        if (key.colour[0].kind == SurfaceKind::BackBuffer && key.depth.kind == SurfaceKind::BackBuffer &&
            key.colour[1].kind == SurfaceKind::None && key.colour[2].kind == SurfaceKind::None &&
            key.colour[3].kind == SurfaceKind::None)
            return drawFbo_;
        for (const auto& [k, fbo] : fbos_)
            if (k == key) return fbo;
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLenum buffers[kRenderTargetSlots] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
        GLsizei count = 0;
        for (uint32_t slot = 0; slot < kRenderTargetSlots; ++slot) {
            if (key.colour[slot].kind == SurfaceKind::None) continue;
            attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, key.colour[slot], false);
            if (!nullFormat(key.colour[slot])) {
                buffers[slot] = GL_COLOR_ATTACHMENT0 + slot;
                count = GLsizei(slot + 1);
            }
        }
        if (key.depth.kind != SurfaceKind::None) {
            const bool texture = key.depth.kind == SurfaceKind::Texture;
            attach(GL_FRAMEBUFFER, texture ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT, key.depth, true);
        }
        if (count)
            glDrawBuffers(count, buffers);
        else
            glDrawBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            std::fprintf(stderr, "qtx: GL: a render-target setting gives an incomplete framebuffer\n");
        fbos_.emplace_back(key, fbo);
        return fbo;
    }
    void bindTargets()
    {
        if (!fboDirty_ || !drawFbo_) return;
        glBindFramebuffer(GL_FRAMEBUFFER, currentFbo());
        fboDirty_ = false;
    }
    void forgetFbosOf(const SurfaceRef& s)
    {
        for (auto it = fbos_.begin(); it != fbos_.end();) {
            const FboKey& k = it->first;
            if (k.depth == s || std::find(k.colour.begin(), k.colour.end(), s) != k.colour.end()) {
                glDeleteFramebuffers(1, &it->second);
                it = fbos_.erase(it);
            } else {
                ++it;
            }
        }
        fboDirty_ = true;
    }
    void forgetAllFbos()
    {
        for (auto& [k, fbo] : fbos_) glDeleteFramebuffers(1, &fbo);
        fbos_.clear();
        for (GLuint& fbo : blitFbo_)
            if (fbo) glDeleteFramebuffers(1, &fbo), fbo = 0;
        fboDirty_ = true;
    }
    void resetTargets()
    {
        targets_.fill(SurfaceRef{});
        targets_[0] = SurfaceRef{SurfaceKind::BackBuffer, 0};
        depth_ = SurfaceRef{SurfaceKind::BackBuffer, 0};
        fboDirty_ = true;
    }
    // The size of the current target 0 (the back buffer's when unknown).
    void targetSize(int& width, int& height)
    {
        if (!surfaceSize(targets_[0], width, height)) width = width_, height = height_;
    }
    void freeTargetObjects()
    {
        forgetAllFbos();
        if (activeQuery_) glEndQuery(GL_SAMPLES_PASSED);
        activeQuery_ = 0;
        for (auto& [h, q] : queries_) glDeleteQueries(1, &q.name);
        queries_.clear();
        for (auto& [h, sfc] : surfaces_)
            if (sfc.rbo) glDeleteRenderbuffers(1, &sfc.rbo);
        surfaces_.clear();
        std::lock_guard<std::mutex> lock(devLock_);
        for (auto& [h, t] : devTextures_)
            if (t->name) glDeleteTextures(1, &t->name);
        devTextures_.clear();
        if (!deadTextures_.empty()) glDeleteTextures(GLsizei(deadTextures_.size()), deadTextures_.data());
        deadTextures_.clear();
    }

    std::unordered_map<uint32_t, GlSurface> surfaces_;
    std::mutex devLock_;  // the device textures: lockable ones are filled from any thread
    std::unordered_map<uint32_t, std::unique_ptr<GlDevTexture>> devTextures_;
    std::vector<GLuint> deadTextures_;  // of lockable textures destroyed on other threads
    std::thread::id glThread_;
    std::unordered_map<uint32_t, GlQuery> queries_;
    uint32_t activeQuery_ = 0;
    std::array<SurfaceRef, kRenderTargetSlots> targets_{};
    SurfaceRef depth_;
    std::vector<std::pair<FboKey, GLuint>> fbos_;
    GLuint blitFbo_[2] = {0, 0};
    bool fboDirty_ = true;

    Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLint maxSamples_ = 0;
    GLuint drawFbo_ = 0, drawRbo_[2] = {0, 0};
    GLuint resolveFbo_ = 0, resolveRbo_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    std::array<uint32_t, kRenderStateCount> states_{};
    Viewport viewport_;
    std::unordered_map<uint32_t, GLuint> textures_;
    // Image textures: their format, levels and kind.
    struct ImageInfo {
        ImageFormat format = ImageFormat::Argb8;
        uint32_t levels = 1;
        bool cube = false;
    };
    std::unordered_map<uint32_t, ImageInfo> images_;
    bool s3tc_ = false;        // EXT_texture_compression_s3tc
    bool srgbDecode_ = false;  // EXT_texture_sRGB_decode
    bool srgbS3tc_ = false;    // sRGB block formats
    uint32_t nextTexture_ = 1;

    // Resources of the draws: the tables take their own lock, since any
    // thread makes and destroys them.
    static constexpr uint32_t kSamplerUnits = kVertexSamplerUnit0 + kVertexSamplers;
    std::mutex resources_;
    uint32_t nextObject_ = 1;
    std::unordered_map<uint32_t, std::unique_ptr<GlBuffer>> buffers_;
    std::unordered_map<uint32_t, std::unique_ptr<GlShader>> shaders_;
    std::unordered_map<uint32_t, std::unique_ptr<GlDeclaration>> declarations_;
    std::vector<GLuint> deadBuffers_, deadPrograms_, deadVaos_;
    // Device state of the draws (device thread).
    uint32_t vertexShader_ = 0, pixelShader_ = 0, declaration_ = 0, indices_ = 0, indexSize_ = 2;
    std::array<Stream, kMaxStreams> streams_{};
    std::array<uint32_t, kMaxStreams> streamFreq_{};
    std::vector<float> vsRegisters_, psRegisters_;
    Range vsDirty_, psDirty_;
    std::array<uint32_t, kSamplerUnits> samplerWords_ = [] {
        std::array<uint32_t, kSamplerUnits> w{};
        w.fill(0x01111011u);  // point filters without mipmaps, wrap, anisotropy 1
        return w;
    }();
    std::array<uint32_t, kSamplerUnits> unitTextures_{};
    uint32_t samplersDirty_ = 0xFFFFFu, texturesDirty_ = 0xFFFFFu;
    std::unordered_map<uint32_t, GLuint> samplerObjects_;
    ClearRect scissor_;
    GLuint pipeline_ = 0, blocks_[3] = {0, 0, 0};
    GLuint boundVao_ = 0, boundVs_ = 0, boundPs_ = 0, boundIndices_ = 0;
    uint32_t alphaBlock_[4] = {~0u, 0, 0, 0};
    bool streamsDirty_ = true, bindingsDirty_ = true, anisotropic_ = false;
};

}  // namespace

std::unique_ptr<GraphicsBackend> createGlGraphics() { return std::make_unique<GlGraphics>(); }

}  // namespace platform
