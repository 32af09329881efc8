#include "platform/env.h"
#include "platform/gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <initializer_list>
#include <unordered_map>

namespace platform {

namespace {

class NullGraphics final : public GraphicsBackend {
public:
    GraphicsKind kind() const override { return GraphicsKind::Null; }

    bool open(Window*) override
    {
        log(GraphicsCallKind::Open, {});
        opened_ = true;
        return true;
    }
    bool getDeviceCaps(DeviceCaps& caps) override
    {
        log(GraphicsCallKind::GetDeviceCaps, {});
        if (!opened_) return false;
        caps = script_.caps;
        return true;
    }
    bool checkDeviceFormat(uint32_t usage, uint32_t resourceType, uint32_t format) override
    {
        const bool ok = opened_ && !refusedFormat(format);
        log(GraphicsCallKind::CheckDeviceFormat, {usage, resourceType, format, ok});
        return ok;
    }
    bool checkMultiSampleType(uint32_t format, bool windowed, uint32_t samples) override
    {
        const bool ok = opened_ && !refusedFormat(format) &&
                        std::find(script_.refusedSampleCounts.begin(), script_.refusedSampleCounts.end(),
                                  samples) == script_.refusedSampleCounts.end();
        log(GraphicsCallKind::CheckMultiSample, {format, windowed, samples, ok});
        return ok;
    }
    std::vector<DisplayModeInfo> displayModes() override
    {
        log(GraphicsCallKind::DisplayModes, {});
        return opened_ ? script_.modes : std::vector<DisplayModeInfo>{};
    }

    bool createDevice(const PresentParameters& params) override
    {
        bool ok = opened_ && !created_ && valid(params) && !failCreation(GraphicsCreation::Device);
        logParams(GraphicsCallKind::CreateDevice, params, ok);
        if (!ok) return false;
        takeParams(params);
        created_ = true;
        lost_ = false;
        return true;
    }
    void destroy() override
    {
        log(GraphicsCallKind::Destroy, {});
        created_ = opened_ = lost_ = false;
        pixels_.clear();
        textures_.clear();
        states_.fill(0);
        stats_.liveTextures = 0;
    }
    bool isCreated() const override { return created_; }

    bool resetDevice(const PresentParameters& params) override
    {
        bool ok = created_ && valid(params) && !script_.failResets && !(lost_ && !script_.resettable);
        logParams(GraphicsCallKind::ResetDevice, params, ok);
        if (!ok) return false;
        ++stats_.resets;
        takeParams(params);
        lost_ = false;
        return true;
    }
    DeviceStatus testCooperativeLevel() override
    {
        DeviceStatus status = !created_ ? DeviceStatus::Failed
                              : !lost_  ? DeviceStatus::Ok
                                        : (script_.resettable ? DeviceStatus::NotReset : DeviceStatus::Lost);
        log(GraphicsCallKind::TestCooperativeLevel, {static_cast<uint32_t>(status)});
        return status;
    }

    bool beginScene() override
    {
        log(GraphicsCallKind::BeginScene, {});
        return created_ && !lost_;
    }
    bool endScene() override
    {
        log(GraphicsCallKind::EndScene, {});
        return created_ && !lost_;
    }
    bool setViewport(const Viewport& v) override
    {
        log(GraphicsCallKind::SetViewport, {v.x, v.y, v.width, v.height, bits(v.minZ), bits(v.maxZ)});
        return created_;
    }
    bool setRenderState(uint32_t state, uint32_t value) override
    {
        log(GraphicsCallKind::SetRenderState, {state, value});
        if (!created_ || state >= kRenderStateCount) return false;
        states_[state] = value;
        return true;
    }
    uint32_t getRenderState(uint32_t state) const override
    {
        return state < kRenderStateCount ? states_[state] : 0;
    }

    bool clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags, const ClearRect* rect) override
    {
        log(GraphicsCallKind::Clear, {argb, bits(depth), stencil, flags, rect != nullptr,
                                      rect ? uint32_t(rect->x1) : 0, rect ? uint32_t(rect->y1) : 0,
                                      rect ? uint32_t(rect->x2) : 0, rect ? uint32_t(rect->y2) : 0});
        if (!created_) return false;
        ++stats_.clears;
        stats_.lastClearColour = argb;
        stats_.lastClearDepth = depth;
        stats_.lastClearStencil = stencil;
        if (!(flags & kClearTarget)) return true;
        int x1 = 0, y1 = 0, x2 = width_, y2 = height_;
        if (rect) {
            x1 = std::clamp(rect->x1, 0, width_), x2 = std::clamp(rect->x2, 0, width_);
            y1 = std::clamp(rect->y1, 0, height_), y2 = std::clamp(rect->y2, 0, height_);
        }
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) pixels_[static_cast<size_t>(y) * width_ + x] = argb;
        return true;
    }
    DeviceStatus present() override
    {
        DeviceStatus status = DeviceStatus::Ok;
        if (!created_) {
            status = DeviceStatus::Failed;
        } else {
            if (script_.losePresentAt > 0 && --script_.losePresentAt == 0) lost_ = true;
            if (lost_) status = DeviceStatus::Lost;
        }
        log(GraphicsCallKind::Present, {static_cast<uint32_t>(status)});
        if (status == DeviceStatus::Ok) ++stats_.presents;
        return status;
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
        uint32_t handle = 0;
        if (created_ && width > 0 && height > 0 && argb && !failCreation(GraphicsCreation::Texture)) {
            handle = nextTexture_++;
            Image& image = textures_[handle];
            image.width = width;
            image.height = height;
            image.pixels.assign(argb, argb + static_cast<size_t>(width) * height);
            stats_.liveTextures = static_cast<uint32_t>(textures_.size());
        }
        log(GraphicsCallKind::CreateTexture, {uint32_t(width), uint32_t(height), handle});
        return handle;
    }
    bool updateTexture(uint32_t handle, int width, int height, const uint32_t* argb) override
    {
        log(GraphicsCallKind::UpdateTexture, {handle, uint32_t(width), uint32_t(height)});
        auto it = textures_.find(handle);
        if (it == textures_.end() || width <= 0 || height <= 0 || !argb) return false;
        it->second.width = width;
        it->second.height = height;
        it->second.pixels.assign(argb, argb + static_cast<size_t>(width) * height);
        return true;
    }
    void destroyTexture(uint32_t handle) override
    {
        log(GraphicsCallKind::DestroyTexture, {handle});
        textures_.erase(handle);
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
    }
    void drawQuads(const QuadDraw* quads, size_t count) override
    {
        log(GraphicsCallKind::DrawQuads, {static_cast<uint32_t>(count)});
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

    NullGraphicsScript script_;
    std::vector<GraphicsCall> log_;
    bool lost_ = false;
    bool rasterise_ = false;

private:
    static uint32_t bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    void log(GraphicsCallKind kind, std::initializer_list<uint32_t> args)
    {
        GraphicsCall call;
        call.kind = kind;
        std::copy_n(args.begin(), std::min(args.size(), call.args.size()), call.args.begin());
        log_.push_back(call);
    }
    void logParams(GraphicsCallKind kind, const PresentParameters& p, bool ok)
    {
        log(kind, {p.backBufferWidth, p.backBufferHeight, p.backBufferFormat, p.multiSampleType, p.windowed,
                   p.refreshRateHz, p.presentationInterval, ok});
    }
    bool refusedFormat(uint32_t format) const
    {
        return std::find(script_.refusedFormats.begin(), script_.refusedFormats.end(), format) !=
               script_.refusedFormats.end();
    }
    bool valid(const PresentParameters& p) const
    {
        return p.backBufferWidth > 0 && p.backBufferHeight > 0 && p.backBufferWidth <= 16384 &&
               p.backBufferHeight <= 16384 && !refusedFormat(p.backBufferFormat);
    }
    // Counts a creation of the kind down towards a scripted failure.
    bool failCreation(GraphicsCreation kind)
    {
        uint32_t& at = script_.failCreationAt[static_cast<size_t>(kind)];
        return at > 0 && --at == 0;
    }
    void takeParams(const PresentParameters& p)
    {
        params_ = p;
        width_ = static_cast<int>(p.backBufferWidth);
        height_ = static_cast<int>(p.backBufferHeight);
        samples_ = static_cast<int>(p.multiSampleType);
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    }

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
    std::array<uint32_t, kRenderStateCount> states_{};
    bool opened_ = false;
    bool created_ = false;
    int width_ = 0, height_ = 0, samples_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<GraphicsBackend> createNullGraphics() { return std::make_unique<NullGraphics>(); }

NullGraphicsScript* nullGraphicsScript(GraphicsBackend& backend)
{
    auto* null = dynamic_cast<NullGraphics*>(&backend);
    return null ? &null->script_ : nullptr;
}

const std::vector<GraphicsCall>* nullGraphicsLog(GraphicsBackend& backend)
{
    auto* null = dynamic_cast<NullGraphics*>(&backend);
    return null ? &null->log_ : nullptr;
}

void nullGraphicsClearLog(GraphicsBackend& backend)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->log_.clear();
}

void nullGraphicsSetLost(GraphicsBackend& backend, bool lost)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->lost_ = lost;
}

void nullGraphicsSetRasterise(GraphicsBackend& backend, bool rasterise)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->rasterise_ = rasterise;
}

bool GraphicsBackend::create(Window* window, int width, int height, int samples)
{
    if (width <= 0 || height <= 0 || !open(window)) return false;
    PresentParameters p;
    p.backBufferWidth = static_cast<uint32_t>(width);
    p.backBufferHeight = static_cast<uint32_t>(height);
    p.multiSampleType = samples > 0 ? static_cast<uint32_t>(samples) : 0;
    p.deviceWindow = window;
    return createDevice(p);
}

bool GraphicsBackend::reset(int width, int height, int samples)
{
    if (width <= 0 || height <= 0) return false;
    PresentParameters p = params_;
    p.backBufferWidth = static_cast<uint32_t>(width);
    p.backBufferHeight = static_cast<uint32_t>(height);
    p.multiSampleType = samples > 0 ? static_cast<uint32_t>(samples) : 0;
    return resetDevice(p);
}

GraphicsKind graphicsKindFromEnvironment()
{
    auto v = envString(env::kGraphics);
    if (v && (*v == "null" || *v == "NULL" || *v == "none")) return GraphicsKind::Null;
    return GraphicsKind::OpenGL;
}

}  // namespace platform
