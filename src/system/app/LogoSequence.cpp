#include "system/app/LogoSequence.h"

#include "hw/device/Device.h"
#include "system/app/UIPrimWork.h"
#include "system/file/ErrorLog.h"
#include "system/input/Input.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kLogoFiles[2][LogoSequence::kLogosPerIndex] = {
    {"logo\\telmark.wtb", "logo\\quorrin_p.wtb", "logo\\orvelle.wtb", "logo\\havok.wtb", "logo\\cri.wtb",
     "logo\\nvidia.wtb"},
    {"logo\\telmark_hi.wtb", "logo\\quorrin_p_hi.wtb", "logo\\orvelle_hi.wtb", "logo\\havok.wtb", "logo\\cri.wtb",
     "logo\\nvidia.wtb"},
};

// The picture is the top 1024x720 of a 1024x1024 image; the strip below it,
// turned, fills the rest of a 1280-wide screen.
constexpr float kPictureBottom = 0.703125f;
constexpr float kStripTop = 0.70703125f;
constexpr float kStripRight = 0.703125f;
constexpr float kStripBottom = 0.95703125f;

float whole(float v) { return std::trunc(v); }

void quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1, uint32_t orientation, float a,
          const Hw::cTexture* texture, bool smooth)
{
    drawUIQuad(whole(x), whole(y), whole(w), whole(h), u0, v0, u1, v1, orientation, 1.0f, 1.0f, 1.0f, a, texture,
               smooth);
}

}  // namespace

LogoSequence::~LogoSequence() { release(); }

void LogoSequence::reset()
{
    state = kLoad;
    current = -1;
    alpha = 0.0f;
    holdTime = 0.0f;
    count = 0;
    finished = 0;
    resolutionIndex = kDefaultResolutionIndex;
    for (Slot& slot : slots) slot.readId = 0;
}

bool LogoSequence::addLogo(const char* file, float seconds)
{
    if (count >= kSlotCount) return false;
    Slot& slot = slots[count];
    slot.readId = ObjReadSystem::instance().request(ObjReadSystem::kTexture, file, &g_EnemyBgVHeap, 0, nullptr);
    slot.seconds = seconds;
    ++count;
    return true;
}

uint32_t LogoSequence::resolutionIndexForWidth(int32_t width)
{
    switch (width) {
    case 800: return 0;
    case 1024: return 1;
    case 1280: return 2;
    case 1366: return 3;
    case 1680: return 4;
    case 1920: return 5;
    default: return kDefaultResolutionIndex;
    }
}

const char* LogoSequence::logoFile(uint32_t index, uint32_t n)
{
    if (n >= kLogosPerIndex) return nullptr;
    return kLogoFiles[index >= 3 ? 1 : 0][n];
}

bool LogoSequence::load()
{
    resolutionIndex = resolutionIndexForWidth(Hw::getRenderTargetWidth());
    for (uint32_t n = 0; n < kLogosPerIndex && count < kSlotCount; ++n) addLogo(logoFile(resolutionIndex, n), kDisplaySeconds);
    state = kLoad;
    current = 0;
    return true;
}

void LogoSequence::update()
{
    if (finished) return;
    if (current < 0 || uint32_t(current) >= kSlotCount) {
        current = -1;
        finished = 1;
        return;
    }
    Slot& slot = slots[current];
    switch (state) {
    case kLoad: {
        ObjReadSystem& reads = ObjReadSystem::instance();
        if (slot.readId != 0 && !reads.isLoaded(slot.readId)) break;
        if (slot.readId != 0 && reads.isReady(slot.readId)) {
            const ObjReadSystem::FileReadWork* record = reads.findRecord(slot.readId);
            std::string why;
            if (record && record->data && !slot.texture.createFromWtb(record->data, record->size, &why))
                Hw::cErrorLog::instance().error("logo %s not shown: %s", record->name, why.c_str());
        }
        state = kFadeIn;
        break;
    }
    case kFadeIn:
        alpha += kFrameStep;
        if (alpha >= 1.0f) {
            alpha = 1.0f;
            holdTime = slot.seconds;
            state = kHold;
        }
        break;
    case kHold:
        holdTime -= kFrameStep;
        if (holdTime <= 0.0f || (Input::padAny.pressed & kSkipMask) != 0) {
            holdTime = 0.0f;
            state = kFadeOut;
        }
        break;
    case kFadeOut:
        alpha -= kFrameStep;
        if (alpha <= 0.0f) {
            alpha = 0.0f;
            state = kNext;
        }
        break;
    case kNext:
        ++current;
        state = kLoad;
        if (uint32_t(current) >= count) {
            current = -1;
            finished = 1;
        }
        break;
    default:
        state = kLoad;
        break;
    }
}

void LogoSequence::draw() const
{
    if (current < 0 || uint32_t(current) >= kSlotCount || !(alpha > 0.0f)) return;
    const Slot& slot = slots[current];
    const Hw::cTexture* texture = slot.readId != 0 ? &slot.texture : nullptr;
    const float W = float(Hw::getRenderTargetWidth()), H = float(Hw::getRenderTargetHeight());
    const uint32_t logo = uint32_t(current);
    const bool high = resolutionIndex >= 3;
    const bool smoothHigh = resolutionIndex != 5;
    const bool smoothLow = resolutionIndex != 2;
    if (high && logo <= 2) {
        // The three company logos of the high resolutions are centred and
        // scaled to 1920x1080.
        static constexpr float kBox[3][4] = {
            {512, 360, 1024, 720}, {360, 512, 720, 1024}, {342, 378, 1024, 720}};
        const float* b = kBox[logo];
        quad(W / 2 - b[0] * W / 1920, H / 2 - b[1] * H / 1080, b[2] * W / 1920, b[3] * H / 1080, 0, 0, 1,
             kPictureBottom, logo == 1 ? 1u : 0u, alpha, texture, smoothHigh);
        return;
    }
    bool smooth = high ? true : smoothLow;
    float x = (!high && logo == 2) ? 100 * W / 1280 : 0.0f;
    quad(x, 0, 1024 * W / 1280, 720 * H / 720, 0, 0, 1, kPictureBottom, 0, alpha, texture, smooth);
    float stripX = (logo == 2 ? 1124 : 1024) * W / 1280;
    quad(stripX, 0, 256 * W / 1280, 720 * H / 720, 0, kStripTop, kStripRight, kStripBottom, 1, alpha, texture,
         smoothLow);
}

void LogoSequence::release()
{
    ObjReadSystem& reads = ObjReadSystem::instance();
    for (Slot& slot : slots) {
        if (slot.texture.image())
            Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(slot.texture.image()));
        slot.texture.reset();
        if (slot.readId != 0) {
            if (reads.isInitialized()) reads.release(slot.readId);
            slot.readId = 0;
        }
    }
}
