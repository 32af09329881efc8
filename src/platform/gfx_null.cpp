#include "platform/env.h"
#include "platform/gfx.h"

#include <cstring>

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
    }
    bool isCreated() const override { return created_; }

    bool reset(int width, int height, int samples) override
    {
        if (!created_ || width <= 0 || height <= 0) return false;
        ++stats_.resets;
        lost_ = false;
        return create(nullptr, width, height, samples);
    }
    bool isLost() const override { return lost_; }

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

    int width() const override { return width_; }
    int height() const override { return height_; }
    int samples() const override { return samples_; }
    std::string description() const override { return "null"; }

    bool lost_ = false;

private:
    bool created_ = false;
    int width_ = 0, height_ = 0, samples_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<GraphicsBackend> createNullGraphics() { return std::make_unique<NullGraphics>(); }

void nullGraphicsSetLost(GraphicsBackend& backend, bool lost)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->lost_ = lost;
}

GraphicsKind graphicsKindFromEnvironment()
{
    auto v = envString(env::kGraphics);
    if (v && (*v == "null" || *v == "NULL" || *v == "none")) return GraphicsKind::Null;
    return GraphicsKind::OpenGL;
}

}  // namespace platform
