// OpenGL backend. The frame is drawn into an off-screen framebuffer (with the
// requested multisample count) in Direct3D's orientation, top row first; the
// present resolves it and flips it once into the window.
#include "platform/gfx.h"
#include "platform/leak_ignore.h"
#include "platform/window.h"

#include <SDL.h>
#include <algorithm>
#include <epoxy/gl.h>

namespace platform {

namespace {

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
        if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"))
            glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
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
};

}  // namespace

std::unique_ptr<GraphicsBackend> createGlGraphics() { return std::make_unique<GlGraphics>(); }

}  // namespace platform
