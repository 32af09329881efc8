#pragma once
// The expression binding of an animation unit: the model and the bound
// expression file ("exp"). Every frame after the pose, each entry of the
// file evaluates its formula over the posed part channels (strictly left to
// right, no operator precedence) and overwrites one channel of its driven
// part. Inside a formula translations are ten times the part record's
// values and rotations are in degrees.
//
// The file is checked against its size when it is bound: the header, the
// entry table, every entry's formula and every curve a formula uses must lie
// inside it, and formulas nest at most kMaxDepth brackets deep. A file that
// fails binds nothing and is logged. See docs/formats/expression.md.
#include <cstdint>

class cObj;

namespace Animation {

struct ExpressionBinding {
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kEntrySize = 12;
    static constexpr uint32_t kTokenSize = 8;
    static constexpr uint32_t kCurveTokenSize = 16;
    static constexpr uint32_t kCurveRecordSize = 8;
    static constexpr uint32_t kKeySize = 16;
    static constexpr int kMaxDepth = 64;

    // Channel scales of the formulas.
    static constexpr float kTranslationScale = 10.0f;
    static constexpr float kDegreesPerRadian = 57.295780181884766f;
    static constexpr float kRadiansPerDegree = 0.01745329238474369f;

    cObj* model = nullptr;
    const void* data = nullptr;
    const void* entries = nullptr;
    const void* curves = nullptr;
    uint32_t size = 0;
    uint32_t entryCount = 0;

    // Binds a file image: true when it is bound. An empty or absent image,
    // one whose word at offset 4 is 0, and one that fails the checks bind
    // nothing (a failing one is logged).
    bool bind(const void* image, uint32_t imageSize);
    void clear()
    {
        data = entries = curves = nullptr;
        size = entryCount = 0;
    }
    // The per-frame run: every entry in table order on the live part
    // records; nothing without a model or a file.
    void evaluate();
    // Evaluates the formula at byte offset `cursor` of the file and leaves
    // the cursor on the token that ended it. `fault`, when given, is set
    // when the formula runs outside the file or nests too deep.
    float evaluateExpression(uint32_t& cursor, bool* fault = nullptr) const;
};

}  // namespace Animation
