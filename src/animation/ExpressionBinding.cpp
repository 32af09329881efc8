#include "animation/ExpressionBinding.h"

#include <cmath>
#include <cstring>

#include "animation/MotionFile.h"
#include "system/file/ErrorLog.h"
#include "model/Obj.h"

namespace Animation {

namespace {

enum TokenKind : uint8_t {
    kEnd = 0,
    kOpen = 1,
    kClose = 2,
    kChannel = 3,
    kNumber = 4,
    kOperator = 5,
    kFunction = 6,
    kCurve = 8,
};

template <class T>
T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Token {
    uint8_t kind;
    uint8_t a;
    int16_t b;
    float c;
};

// One formula run over a bounded image. Reading past the image or nesting
// too deep sets `fault` and reads an end token, so the run always stops.
struct Evaluator {
    const uint8_t* base;
    uint32_t size;
    uint32_t curveTable;
    cObj* model;
    bool fault = false;
    int depth = 0;

    Token token(uint32_t at)
    {
        if (uint64_t(at) + ExpressionBinding::kTokenSize > size) {
            fault = true;
            return {kEnd, 0, 0, 0.0f};
        }
        const uint8_t* p = base + at;
        return {p[0], p[1], load<int16_t>(p + 2), load<float>(p + 4)};
    }

    float channel(int16_t number, uint8_t channel)
    {
        const cParts* part = model ? model->getParts(number) : nullptr;
        if (!part) return 0.0f;
        switch (channel) {
        case 0: return part->position.x * ExpressionBinding::kTranslationScale;
        case 1: return part->position.y * ExpressionBinding::kTranslationScale;
        case 2: return part->position.z * ExpressionBinding::kTranslationScale;
        case 3: return part->angles.x * ExpressionBinding::kDegreesPerRadian;
        case 4: return part->angles.y * ExpressionBinding::kDegreesPerRadian;
        case 5: return part->angles.z * ExpressionBinding::kDegreesPerRadian;
        case 7: return part->scale.x;
        case 8: return part->scale.y;
        case 9: return part->scale.z;
        default: return 0.0f;
        }
    }

    float curve(int16_t number, float x)
    {
        const uint64_t record = uint64_t(curveTable) + uint64_t(ExpressionBinding::kCurveRecordSize) * uint16_t(number);
        if (number < 0 || record + ExpressionBinding::kCurveRecordSize > size) {
            fault = true;
            return 0.0f;
        }
        const uint16_t count = load<uint16_t>(base + record);
        const uint64_t keys = record + load<uint32_t>(base + record + 4);
        if (keys + uint64_t(count) * ExpressionBinding::kKeySize > size) {
            fault = true;
            return 0.0f;
        }
        if (count == 0) return 0.0f;
        const uint8_t* k = base + keys;
        auto key = [&](uint32_t i, uint32_t field) { return load<float>(k + i * ExpressionBinding::kKeySize + 4 * field); };
        uint32_t i = 0;
        while (i < count && !(key(i, 0) >= x)) ++i;
        if (i == count) return key(count - 1, 1);
        if (i == 0) return key(0, 1);
        return hermiteInterpolate(key(i - 1, 0), key(i - 1, 1), key(i - 1, 3), key(i, 0), key(i, 1), key(i, 2), x);
    }

    // A bracketed sub-expression at `at` (past its opening token): its value,
    // with `at` moved past the closing token of `closeSize` bytes.
    float sub(uint32_t& at, uint32_t closeSize)
    {
        if (++depth > ExpressionBinding::kMaxDepth) {
            fault = true;
            --depth;
            return 0.0f;
        }
        const float v = expression(at);
        --depth;
        at += closeSize;
        return v;
    }

    float operand(uint32_t& at)
    {
        const Token t = token(at);
        switch (t.kind) {
        case kOpen:
            at += ExpressionBinding::kTokenSize;
            return sub(at, ExpressionBinding::kTokenSize);
        case kChannel:
            at += ExpressionBinding::kTokenSize;
            return channel(t.b, t.a);
        case kNumber:
            at += ExpressionBinding::kTokenSize;
            return t.c;
        case kFunction: {
            if (t.a < 1 || t.a > 8) return 0.0f;
            at += ExpressionBinding::kTokenSize;
            // Arguments the call does not give read 0.0.
            float x[8] = {};
            for (uint8_t i = 0; i < t.a && !fault; ++i) x[i] = operand(at);
            at += ExpressionBinding::kTokenSize;
            switch (t.b) {
            case 0: return x[0] != 0.0f ? x[1] : x[2];
            case 1: return std::fabs(x[0]);
            case 2: return std::ceil(x[0]);
            case 3: return std::floor(x[0]);
            case 4: return std::fmod(x[0], x[1]);
            default: return 0.0f;
            }
        }
        case kCurve: {
            if (uint64_t(at) + ExpressionBinding::kCurveTokenSize > size) {
                fault = true;
                return 0.0f;
            }
            at += ExpressionBinding::kCurveTokenSize;
            const float x = sub(at, ExpressionBinding::kCurveTokenSize);
            return fault ? 0.0f : curve(t.b, x);
        }
        default:
            return 0.0f;
        }
    }

    static float apply(int code, float a, float b)
    {
        switch (code) {
        case 0: return a + b;
        case 1: return a - b;
        case 2: return a * b;
        case 3: return b == 0.0f ? a : a / b;
        case 4: return a < b ? 1.0f : 0.0f;
        case 5: return a > b ? 1.0f : 0.0f;
        case 6: return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f;
        case 7: return (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f;
        default: return 0.0f;
        }
    }

    static bool startsOperand(const Token& t)
    {
        switch (t.kind) {
        case kOpen:
        case kChannel:
        case kNumber:
        case kCurve: return true;
        case kFunction: return t.a >= 1 && t.a <= 8;
        default: return false;
        }
    }

    float expression(uint32_t& at)
    {
        float acc = operand(at);
        while (!fault) {
            const Token t = token(at);
            if (t.kind == kEnd || t.kind == kClose) break;
            int code = -1;
            if (t.kind == kOperator) {
                code = t.b;
                at += ExpressionBinding::kTokenSize;
            } else if (!startsOperand(t)) {
                // Kinds 7 and above 8 and a call with a bad argument count
                // end the formula instead of being read again forever.
                break;
            }
            acc = apply(code, acc, operand(at));
        }
        return acc;
    }
};

void writeChannel(cParts* part, uint8_t channel, float v)
{
    switch (channel) {
    case 0: part->position.x = v / ExpressionBinding::kTranslationScale; break;
    case 1: part->position.y = v / ExpressionBinding::kTranslationScale; break;
    case 2: part->position.z = v / ExpressionBinding::kTranslationScale; break;
    case 3: part->angles.x = v * ExpressionBinding::kRadiansPerDegree; break;
    case 4: part->angles.y = v * ExpressionBinding::kRadiansPerDegree; break;
    case 5: part->angles.z = v * ExpressionBinding::kRadiansPerDegree; break;
    case 7: part->scale.x = v; break;
    case 8: part->scale.y = v; break;
    case 9: part->scale.z = v; break;
    default: break;
    }
}

}  // namespace

float ExpressionBinding::evaluateExpression(uint32_t& cursor, bool* fault) const
{
    if (!data) {
        if (fault) *fault = true;
        return 0.0f;
    }
    const auto* base = static_cast<const uint8_t*>(data);
    Evaluator e{base, size, uint32_t(static_cast<const uint8_t*>(curves) - base), model};
    const float v = e.expression(cursor);
    if (fault) *fault = e.fault;
    return v;
}

bool ExpressionBinding::bind(const void* image, uint32_t imageSize)
{
    clear();
    if (!image || !imageSize) return false;
    const auto* base = static_cast<const uint8_t*>(image);
    auto refuse = [&](const char* why) {
        Hw::cErrorLog::instance().warning("expression file of %u bytes not bound: %s", imageSize, why);
        clear();
        return false;
    };
    if (imageSize < kHeaderSize) return refuse("shorter than its header");
    if (load<uint32_t>(base + 4) == 0) return false;
    const uint32_t entryTable = load<uint32_t>(base + 8);
    const uint32_t count = load<uint32_t>(base + 12);
    const uint32_t curveTable = load<uint32_t>(base + 16);
    if (uint64_t(entryTable) + uint64_t(count) * kEntrySize > imageSize) return refuse("entry table outside the file");
    if (curveTable > imageSize) return refuse("curve table outside the file");

    data = image;
    size = imageSize;
    entries = base + entryTable;
    curves = base + curveTable;
    entryCount = count;
    // Every formula is walked once without a model: the walk reads every
    // token and curve a frame can reach.
    cObj* const saved = model;
    model = nullptr;
    bool bad = false;
    for (uint32_t i = 0; i < count && !bad; ++i) {
        const uint64_t entry = uint64_t(entryTable) + uint64_t(i) * kEntrySize;
        const uint64_t at = entry + load<uint32_t>(base + entry + 8);
        if (at >= imageSize) {
            bad = true;
            break;
        }
        uint32_t cursor = uint32_t(at);
        evaluateExpression(cursor, &bad);
    }
    model = saved;
    if (bad) return refuse("a formula runs outside the file or nests too deep");
    return true;
}

void ExpressionBinding::evaluate()
{
    if (!model || !data || !entryCount) return;
    const auto* table = static_cast<const uint8_t*>(entries);
    const auto* base = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint8_t* entry = table + size_t(i) * kEntrySize;
        cParts* part = model->getParts(load<int16_t>(entry));
        if (!part) continue;
        uint32_t cursor = uint32_t(entry - base) + load<uint32_t>(entry + 8);
        const float v = evaluateExpression(cursor);
        writeChannel(part, entry[2], v);
    }
}

}  // namespace Animation
