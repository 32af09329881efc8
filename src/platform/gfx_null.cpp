#include "platform/env.h"
#include "platform/gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <initializer_list>
#include <mutex>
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
        resetTargets();
        return true;
    }
    void destroy() override
    {
        log(GraphicsCallKind::Destroy, {});
        created_ = opened_ = lost_ = false;
        pixels_.clear();
        textures_.clear();
        surfaces_.clear();
        queries_.clear();
        images_.clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            devTextures_.clear();
            buffers_.clear();
            shaders_.clear();
            declarations_.clear();
        }
        vertexShader_ = pixelShader_ = 0;
        states_.fill(0);
        stats_.liveTextures = 0;
    }
    bool isCreated() const override { return created_; }

    bool resetDevice(const PresentParameters& params) override
    {
        // As Direct3D: objects of the default pool must be gone first.
        bool ok = created_ && valid(params) && !script_.failResets && !(lost_ && !script_.resettable) &&
                  defaultPoolObjects() == 0;
        logParams(GraphicsCallKind::ResetDevice, params, ok);
        if (!ok) return false;
        resetTargets();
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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            devTextures_.erase(handle);
        }
        images_.erase(handle);
        stats_.liveTextures = static_cast<uint32_t>(textures_.size());
    }
    // ---- Image textures ----
    // Every level is kept decoded.
    uint32_t createImageTexture(const ImageDesc& desc, const ImageLevel* levels) override
    {
        uint32_t handle = 0;
        const uint32_t count = desc.levels * (desc.cube ? 6 : 1);
        std::vector<std::vector<uint32_t>> decoded(count);
        bool ok = created_ && levels && desc.levels > 0 && !failCreation(GraphicsCreation::Texture);
        for (uint32_t i = 0; ok && i < count; ++i) ok = decodeImageLevel(desc.format, levels[i], decoded[i]);
        if (ok) {
            handle = nextTexture_++;
            Image& image = textures_[handle];
            image.width = int(levels[0].width);
            image.height = int(levels[0].height);
            image.pixels = decoded[0];
            ImageLevels& kept = images_[handle];
            kept.levels = desc.levels;
            for (uint32_t i = 0; i < count; ++i) kept.sizes.emplace_back(levels[i].width, levels[i].height);
            kept.pixels = std::move(decoded);
            stats_.liveTextures = static_cast<uint32_t>(textures_.size());
            ++stats_.imageTextures;
        }
        log(GraphicsCallKind::CreateTexture, {desc.width, desc.height, handle});
        return handle;
    }
    bool readImageTexture(uint32_t handle, uint32_t face, uint32_t level, std::vector<uint32_t>& argb) override
    {
        auto it = images_.find(handle);
        if (it == images_.end() || level >= it->second.levels) return false;
        const size_t i = size_t(face) * it->second.levels + level;
        if (i >= it->second.pixels.size()) return false;
        argb = it->second.pixels[i];
        return true;
    }

    uint32_t createBuffer(BufferKind kind, uint32_t size, const void* data) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t handle = 0;
        if (created_ && size > 0 && !failCreation(GraphicsCreation::Buffer)) {
            handle = nextObject_++;
            Buffer& b = buffers_[handle];
            b.kind = kind;
            b.bytes.assign(size, 0);
            if (data) std::memcpy(b.bytes.data(), data, size);
        }
        logLocked(GraphicsCallKind::CreateBuffer, {uint32_t(kind), size, handle});
        return handle;
    }
    void* lockBuffer(uint32_t handle, uint32_t offset, uint32_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = buffers_.find(handle);
        void* p = nullptr;
        if (it != buffers_.end() && uint64_t(offset) + size <= it->second.bytes.size()) p = it->second.bytes.data() + offset;
        logLocked(GraphicsCallKind::LockBuffer, {handle, offset, size, p != nullptr});
        return p;
    }
    bool unlockBuffer(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logLocked(GraphicsCallKind::UnlockBuffer, {handle});
        return buffers_.count(handle) != 0;
    }
    void destroyBuffer(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logLocked(GraphicsCallKind::DestroyBuffer, {handle});
        buffers_.erase(handle);
    }
    uint32_t createShader(ShaderStage stage, const std::string& glsl, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t handle = 0;
        if (created_ && !glsl.empty() && !failCreation(GraphicsCreation::Shader)) {
            handle = nextObject_++;
            shaders_[handle] = stage;
        }
        logLocked(GraphicsCallKind::CreateShader, {uint32_t(stage), handle});
        return handle;
    }
    void destroyShader(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logLocked(GraphicsCallKind::DestroyShader, {handle});
        shaders_.erase(handle);
    }
    uint32_t createVertexDeclaration(const VertexElement* elements, size_t count) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t handle = 0;
        if (created_ && vertexDeclarationValid(elements, count) && !failCreation(GraphicsCreation::Declaration)) {
            handle = nextObject_++;
            declarations_.push_back(handle);
        }
        logLocked(GraphicsCallKind::CreateDeclaration, {uint32_t(count), handle});
        return handle;
    }
    void destroyVertexDeclaration(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logLocked(GraphicsCallKind::DestroyDeclaration, {handle});
        declarations_.erase(std::remove(declarations_.begin(), declarations_.end(), handle), declarations_.end());
    }

    bool setVertexShader(uint32_t handle) override
    {
        log(GraphicsCallKind::SetVertexShader, {handle});
        if (!created_ || (handle && !knownShader(handle, ShaderStage::Vertex))) return false;
        vertexShader_ = handle;
        return true;
    }
    bool setPixelShader(uint32_t handle) override
    {
        log(GraphicsCallKind::SetPixelShader, {handle});
        if (!created_ || (handle && !knownShader(handle, ShaderStage::Pixel))) return false;
        pixelShader_ = handle;
        return true;
    }
    bool setVertexShaderConstantF(uint32_t first, const float* data, uint32_t count4) override
    {
        log(GraphicsCallKind::SetVertexConstants, {first, count4, data ? bits(data[0]) : 0});
        return created_ && data && uint64_t(first) + count4 <= kVertexShaderRegisters;
    }
    bool setPixelShaderConstantF(uint32_t first, const float* data, uint32_t count4) override
    {
        log(GraphicsCallKind::SetPixelConstants, {first, count4, data ? bits(data[0]) : 0});
        return created_ && data && uint64_t(first) + count4 <= kPixelShaderRegisters;
    }
    bool setVertexDeclaration(uint32_t handle) override
    {
        log(GraphicsCallKind::SetDeclaration, {handle});
        return created_;
    }
    bool setStreamSource(uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride) override
    {
        log(GraphicsCallKind::SetStreamSource, {stream, buffer, offset, stride});
        return created_ && stream < kMaxStreams && !script_.failStreamSettings;
    }
    bool setStreamSourceFreq(uint32_t stream, uint32_t setting) override
    {
        log(GraphicsCallKind::SetStreamSourceFreq, {stream, setting});
        return created_ && stream < kMaxStreams;
    }
    bool setIndices(uint32_t buffer) override
    {
        log(GraphicsCallKind::SetIndices, {buffer});
        return created_ && !script_.failStreamSettings;
    }
    bool setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        log(GraphicsCallKind::SetSamplerState, {sampler, type, value});
        return created_;
    }
    bool setTexture(uint32_t sampler, uint32_t texture) override
    {
        log(GraphicsCallKind::SetTexture, {sampler, texture});
        return created_;
    }
    bool setScissorRect(const ClearRect& r) override
    {
        log(GraphicsCallKind::SetScissorRect, {uint32_t(r.x1), uint32_t(r.y1), uint32_t(r.x2), uint32_t(r.y2)});
        return created_;
    }
    bool drawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        log(GraphicsCallKind::DrawPrimitive, {type, startVertex, primitiveCount});
        return countDraw(type);
    }
    bool drawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                              uint32_t startIndex, uint32_t primitiveCount) override
    {
        log(GraphicsCallKind::DrawIndexed,
            {type, uint32_t(baseVertex), minIndex, vertexCount, startIndex, primitiveCount});
        return countDraw(type);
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
        log(GraphicsCallKind::DestroySurface, {handle});
        surfaces_.erase(handle);
    }
    uint32_t createDeviceTexture(int width, int height, uint32_t format, uint32_t usage, uint32_t pool) override
    {
        uint32_t handle = 0;
        if (created_ && deviceTextureAccepted(width, height, format, usage, pool) &&
            !failCreation(GraphicsCreation::Texture)) {
            std::lock_guard<std::mutex> lock(mutex_);
            handle = nextTexture_++;
            DevTexture& t = devTextures_[handle];
            t.width = width, t.height = height, t.format = format, t.usage = usage, t.pool = pool;
            // Colour textures keep their pixels, so copies and read-backs
            // can be checked; depth and colourless ones have none.
            if (format != kFormatD24X8 && format != kFormatNull) {
                t.pitch = deviceTexturePitch(width, format);
                t.bytes.assign(size_t(t.pitch) * uint32_t(height), 0);
            }
        }
        log(GraphicsCallKind::CreateDeviceTexture, {uint32_t(width), uint32_t(height), format, usage, pool, handle});
        return handle;
    }
    void* lockDeviceTexture(uint32_t handle, bool readOnly, uint32_t* pitch) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = devTextures_.find(handle);
        void* bits = nullptr;
        uint32_t rowPitch = 0;
        if (it != devTextures_.end() && !it->second.bytes.empty() && !it->second.locked &&
            (it->second.usage == kUsageDynamic || it->second.pool == kPoolSystemMem)) {
            it->second.locked = true;
            bits = it->second.bytes.data();
            rowPitch = it->second.pitch;
        }
        if (pitch) *pitch = rowPitch;
        logLocked(GraphicsCallKind::LockDeviceTexture, {handle, readOnly, bits != nullptr});
        return bits;
    }
    bool unlockDeviceTexture(uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = devTextures_.find(handle);
        const bool ok = it != devTextures_.end() && it->second.locked;
        if (ok) it->second.locked = false;
        logLocked(GraphicsCallKind::UnlockDeviceTexture, {handle, ok});
        return ok;
    }
    bool getRenderTarget(uint32_t slot, SurfaceRef& out) override
    {
        out = slot < kRenderTargetSlots ? targets_[slot] : SurfaceRef{};
        return created_ && slot < kRenderTargetSlots && out.kind != SurfaceKind::None;
    }
    bool setRenderTarget(uint32_t slot, const SurfaceRef& surface) override
    {
        log(GraphicsCallKind::SetRenderTarget, {slot, uint32_t(surface.kind), surface.handle});
        if (!created_ || slot >= kRenderTargetSlots || (script_.failTargetSlots >> slot & 1)) return false;
        if (surface.kind == SurfaceKind::None ? slot == 0 : !colourSurface(surface)) return false;
        targets_[slot] = surface;
        return true;
    }
    bool getDepthStencilSurface(SurfaceRef& out) override
    {
        out = depth_;
        return created_ && out.kind != SurfaceKind::None;
    }
    bool setDepthStencilSurface(const SurfaceRef& surface) override
    {
        log(GraphicsCallKind::SetDepthStencil, {uint32_t(surface.kind), surface.handle});
        if (!created_ || (script_.failTargetSlots >> 4 & 1)) return false;
        if (surface.kind != SurfaceKind::None && surface.kind != SurfaceKind::BackBuffer && !depthSurface(surface))
            return false;
        depth_ = surface;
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
        const bool ok = colourSurface(source) && colourSurface(destination) && !nullFormat(source) &&
                        !nullFormat(destination) && surfaceSize(source, sw, sh) && surfaceSize(destination, dw, dh) &&
                        resolveCopyRects(sw, sh, dw, dh, sourceRect, destinationRect, s, d);
        log(GraphicsCallKind::StretchRect, {uint32_t(source.kind), source.handle, uint32_t(destination.kind),
                                            destination.handle, uint32_t(s.x1), uint32_t(s.y1), uint32_t(s.x2),
                                            uint32_t(s.y2), ok});
        if (ok) {
            // Nearest texel of each destination pixel's centre, 32-bit pixels only.
            std::lock_guard<std::mutex> lock(mutex_);
            Pixels from = pixelsOf(source), to = pixelsOf(destination);
            if (from.base && to.base && from.bytesPerPixel == 4 && to.bytesPerPixel == 4) {
                const int dw = d.x2 - d.x1, dh = d.y2 - d.y1, sw2 = s.x2 - s.x1, sh2 = s.y2 - s.y1;
                for (int y = 0; y < dh; ++y) {
                    const int sy = s.y1 + int((int64_t(y) * 2 + 1) * sh2 / (int64_t(dh) * 2));
                    for (int x = 0; x < dw; ++x) {
                        const int sx = s.x1 + int((int64_t(x) * 2 + 1) * sw2 / (int64_t(dw) * 2));
                        std::memcpy(to.base + size_t(d.y1 + y) * to.pitch + size_t(d.x1 + x) * 4,
                                    from.base + size_t(sy) * from.pitch + size_t(sx) * 4, 4);
                    }
                }
            }
        }
        return ok;
    }
    bool getRenderTargetData(const SurfaceRef& source, uint32_t texture) override
    {
        int sw = 0, sh = 0;
        bool ok = colourSurface(source) && !nullFormat(source) && surfaceSize(source, sw, sh);
        if (ok) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = devTextures_.find(texture);
            ok = it != devTextures_.end() && !it->second.bytes.empty() && it->second.format == kFormatA8R8G8B8 &&
                 it->second.width == sw && it->second.height == sh;
            const Pixels from = ok ? pixelsOf(source) : Pixels{};
            ok = ok && from.base && from.bytesPerPixel == 4;
            if (ok)
                for (int row = 0; row < sh; ++row)
                    std::memcpy(&it->second.bytes[size_t(row) * it->second.pitch], from.base + size_t(row) * from.pitch,
                                size_t(sw) * 4);
        }
        log(GraphicsCallKind::GetRenderTargetData, {uint32_t(source.kind), source.handle, texture, ok});
        return ok;
    }
    uint32_t createQuery() override
    {
        uint32_t handle = 0;
        if (created_ && !failCreation(GraphicsCreation::Query)) {
            handle = nextObject_++;
            queries_[handle] = Query{};
        }
        log(GraphicsCallKind::CreateQuery, {handle});
        return handle;
    }
    void destroyQuery(uint32_t handle) override
    {
        log(GraphicsCallKind::DestroyQuery, {handle});
        queries_.erase(handle);
    }
    bool issueQuery(uint32_t handle, bool begin) override
    {
        log(GraphicsCallKind::IssueQuery, {handle, begin});
        auto it = queries_.find(handle);
        if (!created_ || it == queries_.end()) return false;
        if (begin) {
            it->second.start = stats_.draws;
            it->second.ended = false;
        } else {
            it->second.samples = uint32_t(stats_.draws - it->second.start);
            it->second.ended = true;
        }
        return true;
    }
    QueryStatus getQueryData(uint32_t handle, uint32_t& samples) override
    {
        auto it = queries_.find(handle);
        QueryStatus status = !created_ || it == queries_.end() ? QueryStatus::Failed
                             : (script_.queriesNotReady || !it->second.ended) ? QueryStatus::NotReady
                                                                               : QueryStatus::Ok;
        samples = status == QueryStatus::Ok ? it->second.samples : 0;
        log(GraphicsCallKind::GetQueryData, {handle, uint32_t(status), samples});
        return status;
    }
    // Objects of the default pool held now.
    size_t defaultPoolObjects()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = surfaces_.size() + queries_.size();
        for (const auto& [h, t] : devTextures_) n += t.pool == kPoolDefault;
        return n;
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    int samples() const override { return samples_; }
    std::string description() const override { return "null"; }

    NullGraphicsScript script_;
    std::vector<GraphicsCall> log_;
    bool lost_ = false;
    bool logging_ = true;

private:
    static uint32_t bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    void log(GraphicsCallKind kind, std::initializer_list<uint32_t> args)
    {
        if (!logging_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        logLocked(kind, args);
    }
    void logLocked(GraphicsCallKind kind, std::initializer_list<uint32_t> args)
    {
        if (!logging_) return;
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
    void resetTargets()
    {
        targets_.fill(SurfaceRef{});
        targets_[0] = SurfaceRef{SurfaceKind::BackBuffer, 0};
        depth_ = SurfaceRef{SurfaceKind::BackBuffer, 0};
    }
    void takeParams(const PresentParameters& p)
    {
        params_ = p;
        width_ = static_cast<int>(p.backBufferWidth);
        height_ = static_cast<int>(p.backBufferHeight);
        samples_ = static_cast<int>(p.multiSampleType);
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    }

    bool knownShader(uint32_t handle, ShaderStage stage)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = shaders_.find(handle);
        return it != shaders_.end() && it->second == stage;
    }
    // A draw of a known primitive type: skipped (and counted) without both
    // programs, as the GL backend skips it.
    bool countDraw(uint32_t type)
    {
        if (!created_ || type < kPrimPointList || type > kPrimTriangleFan) return false;
        if (!vertexShader_ || !pixelShader_) {
            ++stats_.skippedDraws;
            return true;
        }
        ++stats_.draws;
        return true;
    }
    struct Buffer {
        BufferKind kind = BufferKind::Vertex;
        std::vector<uint8_t> bytes;
    };

    struct Image {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    struct ImageLevels {
        uint32_t levels = 0;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
        std::vector<std::vector<uint32_t>> pixels;
    };
    std::unordered_map<uint32_t, ImageLevels> images_;

public:
    std::mutex mutex_;  // the log and the resource tables: resources come from any thread

private:
    std::unordered_map<uint32_t, Buffer> buffers_;
    std::unordered_map<uint32_t, ShaderStage> shaders_;
    std::vector<uint32_t> declarations_;
    uint32_t nextObject_ = 1;
    uint32_t vertexShader_ = 0, pixelShader_ = 0;
    std::unordered_map<uint32_t, Image> textures_;
    uint32_t nextTexture_ = 1;
    std::array<uint32_t, kRenderStateCount> states_{};
    bool opened_ = false;
    bool created_ = false;
    int width_ = 0, height_ = 0, samples_ = 0;
    std::vector<uint32_t> pixels_;

    struct Surface {
        bool depth = false;
        int width = 0, height = 0;
        uint32_t format = 0, samples = 0;
        std::vector<uint32_t> argb;  // colour surfaces of 32-bit formats
    };
    struct Pixels {
        uint8_t* base = nullptr;
        size_t pitch = 0;
        uint32_t bytesPerPixel = 0;
    };
    // The pixels of a colour surface (under the lock).
    Pixels pixelsOf(const SurfaceRef& s)
    {
        if (s.kind == SurfaceKind::BackBuffer)
            return pixels_.empty() ? Pixels{} : Pixels{reinterpret_cast<uint8_t*>(pixels_.data()), size_t(width_) * 4, 4};
        if (s.kind == SurfaceKind::Surface) {
            auto it = surfaces_.find(s.handle);
            if (it == surfaces_.end() || it->second.argb.empty()) return Pixels{};
            return Pixels{reinterpret_cast<uint8_t*>(it->second.argb.data()), size_t(it->second.width) * 4, 4};
        }
        if (s.kind != SurfaceKind::Texture) return Pixels{};
        auto it = devTextures_.find(s.handle);
        if (it == devTextures_.end() || it->second.bytes.empty()) return Pixels{};
        return Pixels{it->second.bytes.data(), it->second.pitch, it->second.pitch / uint32_t(it->second.width)};
    }
    struct DevTexture {
        int width = 0, height = 0;
        uint32_t format = 0, usage = 0, pool = 0, pitch = 0;
        std::vector<uint8_t> bytes;
        bool locked = false;
    };
    struct Query {
        uint64_t start = 0;
        uint32_t samples = 0;
        bool ended = false;
    };
    uint32_t makeSurface(bool depth, int width, int height, uint32_t format, uint32_t samples)
    {
        uint32_t handle = 0;
        if (created_ && renderSurfaceAccepted(depth, width, height, format, samples) &&
            !failCreation(GraphicsCreation::Surface)) {
            handle = nextObject_++;
            Surface& surface = surfaces_[handle];
            surface = Surface{depth, width, height, format, samples, {}};
            if (!depth && format != kFormatNull) surface.argb.assign(size_t(width) * size_t(height), 0);
        }
        log(GraphicsCallKind::CreateSurface, {depth, uint32_t(width), uint32_t(height), format, samples, handle});
        return handle;
    }
    // What the backend holds for a surface.
    SurfaceDesc describe(const SurfaceRef& s)
    {
        SurfaceDesc d;
        if (s.kind == SurfaceKind::BackBuffer) {
            d.exists = created_;
            d.width = width_, d.height = height_;
        } else if (s.kind == SurfaceKind::Surface) {
            auto it = surfaces_.find(s.handle);
            if (it == surfaces_.end()) return d;
            d = SurfaceDesc{true, it->second.depth, it->second.format == kFormatNull, it->second.width, it->second.height};
        } else if (s.kind == SurfaceKind::Texture) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = devTextures_.find(s.handle);
            if (it == devTextures_.end()) return d;
            const auto& t = it->second;
            d = SurfaceDesc{true, t.usage == kUsageDepthStencil, t.format == kFormatNull, t.width, t.height};
        }
        return d;
    }
    bool colourSurface(const SurfaceRef& s) { return describe(s).isColour(); }
    // The back buffer's own depth-stencil is not a surface one can name.
    bool depthSurface(const SurfaceRef& s) { return s.kind != SurfaceKind::BackBuffer && describe(s).isDepth(); }
    bool nullFormat(const SurfaceRef& s) { return describe(s).colourless; }
    std::unordered_map<uint32_t, Surface> surfaces_;
    std::unordered_map<uint32_t, DevTexture> devTextures_;
    std::unordered_map<uint32_t, Query> queries_;
    std::array<SurfaceRef, kRenderTargetSlots> targets_{};
    SurfaceRef depth_;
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
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) {
        std::lock_guard<std::mutex> lock(null->mutex_);
        null->log_.clear();
    }
}

void nullGraphicsSetLost(GraphicsBackend& backend, bool lost)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->lost_ = lost;
}

void nullGraphicsSetLogging(GraphicsBackend& backend, bool logging)
{
    if (auto* null = dynamic_cast<NullGraphics*>(&backend)) null->logging_ = logging;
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
