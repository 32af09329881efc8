#include "platform/env.h"
#include "platform/gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace platform {

namespace {

class NullGraphics final : public GraphicsBackend {
public:
    GraphicsKind kind() const override { return GraphicsKind::Null; }

    bool create(Window*, int width, int height, int samples) override
    {
        if (width <= 0 || height <= 0) return false;
        width_ = width;
        height_ = height;
        samples_ = samples;
        created_ = true;
        pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        return true;
    }
    void destroy() override
    {
        created_ = false;
        pixels_.clear();
        textures_.clear();
        stats_.liveTextures = 0;
    }
    bool isCreated() const override { return created_; }

    bool reset(int width, int height, int samples) override
    {
        if (!created_ || width <= 0 || height <= 0 || resetFails_) return false;
        ++stats_.resets;
        lost_ = lostAfterReset_;
        resettable_ = false;
        lostAfterReset_ = false;
        return create(nullptr, width, height, samples);
    }
    bool isLost() const override { return lost_; }
    bool isWaitingForReset() const override { return lost_ && resettable_; }
    bool findDisplayMode(int width, int height, int& refreshHz) const override
    {
        for (const auto& mode : modes_)
            if (mode.width == width && mode.height == height) {
                refreshHz = mode.refreshHz;
                return true;
            }
        return false;
    }

    void clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags) override
    {
        if (!created_) return;
        ++stats_.clears;
        stats_.lastClearColour = argb;
        stats_.lastClearDepth = depth;
        stats_.lastClearStencil = stencil;
        if (flags & kClearTarget) std::fill(pixels_.begin(), pixels_.end(), argb);
    }
    bool present() override
    {
        if (!created_ || lost_) return false;
        ++stats_.presents;
        return true;
    }
    bool readPixels(int x, int y, int width, int height, std::vector<uint32_t>& argb) override
    {
        if (!created_ || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ ||
            y + height > height_)
            return false;
        argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row)
            std::memcpy(&argb[static_cast<size_t>(row) * width],
                        &pixels_[static_cast<size_t>(y + row) * width_ + x], sizeof(uint32_t) * width);
        return true;
    }

    uint32_t createTexture(int width, int height, const uint32_t* argb) override
    {
        if (!created_ || width <= 0 || height <= 0 || !argb) return 0;
        uint32_t handle = nextTexture_++;
        Image& image = textures_[handle];
        image.width = width;
        image.height = height;
        image.pixels.assign(argb, argb + static_cast<size_t>(width) * height);
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
        return handle;
    }
    bool updateTexture(uint32_t handle, int width, int height, const uint32_t* argb) override
    {
        auto it = textures_.find(handle);
        if (it == textures_.end() || width <= 0 || height <= 0 || !argb) return false;
        it->second.width = width;
        it->second.height = height;
        it->second.pixels.assign(argb, argb + static_cast<size_t>(width) * height);
        return true;
    }
    void destroyTexture(uint32_t handle) override
    {
        textures_.erase(handle);
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
    }
    void drawQuads(const QuadDraw* quads, size_t count) override
    {
        if (!created_ || !quads || count == 0) return;
        ++stats_.quadBatches;
        stats_.quadsDrawn += count;
        stats_.lastQuad = quads[count - 1];
        if (rasterise_)
            for (size_t i = 0; i < count; ++i) rasterise(quads[i]);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    int samples() const override { return samples_; }
    std::string description() const override { return "null"; }

    bool lost_ = false;
    bool resettable_ = false;
    bool resetFails_ = false;
    bool lostAfterReset_ = false;
    bool rasterise_ = false;
    std::vector<DisplayModeInfo> modes_ = {{1920, 1080, 60}, {1680, 1050, 60}, {1366, 768, 60},
                                           {1280, 720, 60},  {1024, 768, 60},  {800, 600, 60}};

private:
    struct Image {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };

    // Every pixel whose centre lies in the quad takes the nearest texel,
    // times the colour, blended over the frame with the source alpha.
    void rasterise(const QuadDraw& q)
    {
        if (!(q.width > 0) || !(q.height > 0)) return;
        const Image* image = nullptr;
        if (q.texture) {
            auto it = textures_.find(q.texture);
            if (it != textures_.end()) image = &it->second;
        }
        const int x0 = std::max(0, static_cast<int>(std::ceil(q.x - 0.5f)));
        const int y0 = std::max(0, static_cast<int>(std::ceil(q.y - 0.5f)));
        const int x1 = std::min(width_, static_cast<int>(std::ceil(q.x + q.width - 0.5f)));
        const int y1 = std::min(height_, static_cast<int>(std::ceil(q.y + q.height - 0.5f)));
        for (int py = y0; py < y1; ++py) {
            const float t = (py + 0.5f - q.y) / q.height;
            for (int px = x0; px < x1; ++px) {
                const float s = (px + 0.5f - q.x) / q.width;
                float u = q.u0 + s * (q.u1 - q.u0), v = q.v0 + t * (q.v1 - q.v0);
                if (q.orientation == 1) {
                    u = q.u0 + t * (q.u1 - q.u0);
                    v = q.v1 - s * (q.v1 - q.v0);
                }
                uint32_t texel = 0xFFFFFFFFu;
                if (image) {
                    int tx = std::clamp(static_cast<int>(std::floor(u * image->width)), 0, image->width - 1);
                    int ty = std::clamp(static_cast<int>(std::floor(v * image->height)), 0, image->height - 1);
                    texel = image->pixels[static_cast<size_t>(ty) * image->width + tx];
                }
                float src[4] = {((texel >> 16) & 0xFF) / 255.0f * q.colour[0], ((texel >> 8) & 0xFF) / 255.0f * q.colour[1],
                                (texel & 0xFF) / 255.0f * q.colour[2], ((texel >> 24) & 0xFF) / 255.0f * q.colour[3]};
                uint32_t& dst = pixels_[static_cast<size_t>(py) * width_ + px];
                float d[4] = {((dst >> 16) & 0xFF) / 255.0f, ((dst >> 8) & 0xFF) / 255.0f, (dst & 0xFF) / 255.0f,
                              ((dst >> 24) & 0xFF) / 255.0f};
                const float a = std::clamp(src[3], 0.0f, 1.0f);
                uint32_t out[4];
                for (int c = 0; c < 4; ++c)
                    out[c] = static_cast<uint32_t>(
                        std::lround(std::clamp(std::clamp(src[c], 0.0f, 1.0f) * a + d[c] * (1.0f - a), 0.0f, 1.0f) * 255.0f));
                dst = out[3] << 24 | out[0] << 16 | out[1] << 8 | out[2];
            }
        }
    }

    std::unordered_map<uint32_t, Image> textures_;
    uint32_t nextTexture_ = 1;
    bool created_ = false;
    int width_ = 0, height_ = 0, samples_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<GraphicsBackend> createNullGraphics() { return std::make_unique<NullGraphics>(); }

void nullGraphicsSetLost(GraphicsBackend& backend, bool lost)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) {
        null->lost_ = lost;
        if (!lost) null->resettable_ = false;
    }
}

void nullGraphicsSetResettable(GraphicsBackend& backend, bool resettable)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->resettable_ = resettable;
}

void nullGraphicsSetResetFails(GraphicsBackend& backend, bool fails)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->resetFails_ = fails;
}

void nullGraphicsSetLostAfterReset(GraphicsBackend& backend, bool lost)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->lostAfterReset_ = lost;
}

void nullGraphicsSetRasterise(GraphicsBackend& backend, bool rasterise)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->rasterise_ = rasterise;
}

void nullGraphicsSetDisplayModes(GraphicsBackend& backend, const std::vector<DisplayModeInfo>& modes)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->modes_ = modes;
}

GraphicsKind graphicsKindFromEnvironment()
{
    auto v = envString(env::kGraphics);
    if (v && (*v == "null" || *v == "NULL" || *v == "none")) return GraphicsKind::Null;
    return GraphicsKind::OpenGL;
}

}  // namespace platform
