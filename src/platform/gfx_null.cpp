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

    int width() const override { return width_; }
    int height() const override { return height_; }
    int samples() const override { return samples_; }
    std::string description() const override { return "null"; }

    bool lost_ = false;
    bool resettable_ = false;
    bool resetFails_ = false;
    bool lostAfterReset_ = false;
    std::vector<DisplayModeInfo> modes_ = {{1920, 1080, 60}, {1680, 1050, 60}, {1366, 768, 60},
                                           {1280, 720, 60},  {1024, 768, 60},  {800, 600, 60}};

private:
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
