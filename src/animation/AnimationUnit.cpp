#include "animation/AnimationUnit.h"

#include <cstring>

#include "animation/AnimationActor.h"
#include "model/ObjId.h"
#include "model/Obj.h"
#include "system/file/ErrorLog.h"
#include "system/file/PackageRegistry.h"
#include "system/hash/Crc32Table.h"
#include "system/hash/NameHash.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

using Animation::Motion::PartSample;

namespace {

// Joins up to three texts into out (size bytes with the NUL); false when
// they do not fit: a name is never cut into another file's name.
bool compose(char* out, size_t size, const char* a, const char* b, const char* c)
{
    size_t n = 0;
    for (const char* part : {a, b, c}) {
        if (!part) continue;
        const size_t len = std::strlen(part);
        if (len >= size - n) return false;
        std::memcpy(out + n, part, len);
        n += len;
    }
    out[n] = '\0';
    return true;
}

// The name hash of a composed name, run piece by piece: the state starts at
// kHashStart, takes each piece with letters folded to lower case, and ends
// with nameHashOf. Equal to NameHash of the joined text (below 128 bytes).
constexpr uint32_t kHashStart = 0xFFFFFFFFu;

uint32_t hashPiece(uint32_t state, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 0x20);
        state = crc32::step(state, b);
    }
    return state;
}

uint32_t nameHashOf(uint32_t state) { return ~state & 0x7FFFFFFFu; }

void logTooLong(const char* name, const char* suffix, uint32_t limit)
{
    Hw::cErrorLog::instance().warning("motion lookup: \"%s\" with \"%s\" is longer than %u characters", name, suffix,
                                      limit);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

bool AnimationUnit::setup(Entity* entity, const Hw::cFilePackage& entityPackage)
{
    if (!entity) return false;
    owner = entity;
    package = entityPackage;
    for (auto& s : sources) s = MotionSource{};
    if (const cObj* model = AnimationActor::getObj(entity)) {
        const int32_t id = static_cast<int32_t>(model->objectId & 0xFFFFFFu);
        MotionSource& first = sources[0];
        first.objectId = first.displayId = id;
        first.setName(id);
        first.package = entityPackage;
    }
    if (!attach(entity)) return false;
    const uint32_t exp = package.findNthFileIndexByExtension(0, "exp", 0);
    setExpressionData(package.getFileData(exp), package.getFileSize(exp));
    const uint32_t sop = package.findNthFileIndexByExtension(0, "sop", 0);
    rigOperators.setData(package.getFileData(sop), package.getFileSize(sop));
    return true;
}

bool AnimationUnit::attach(Entity* entity)
{
    if (!entity) {
        release();
        return false;
    }
    owner = entity;
    state = 0;
    options = 0;
    context.entity = entity;
    cObj* model = AnimationActor::getObj(entity);
    context.model = model;
    rootMotionScale = 1.0f;
    rootMotionAxisScale[0] = rootMotionAxisScale[1] = rootMotionAxisScale[2] = 1.0f;
    rootMotionMatrix = nullptr;
    pose.build(&context);
    sequenceTable.reset();
    if (!motionUnit.createRoot(&sequenceTable)) {
        release();
        return false;
    }
    expressions.model = model;
    rigOperators.setModel(model);
    if (!controlUnit.createRoot(&context)) {
        release();
        return false;
    }
    if (model) setRootMotionScale(model->scale.x);
    state = (state & ~kStateReady) | kStateTimeRate | kStateExpressions | kStateRigOperators;
    motionCamera.model = model;
    rootMotionMode = kRootMotionDelta;
    return true;
}

void AnimationUnit::release()
{
    controlUnit.destroy();
    rigOperators.clear();
    expressions.clear();
    motionUnit.release();
    sequenceTable.release();
    pose.release();
    context.entity = nullptr;
    state &= ~kStateReady;
}

// ---------------------------------------------------------------- flags

int32_t AnimationUnit::setFlag(int32_t id, int32_t flag, bool on)
{
    if (flag >= 0) {
        Animation::Motion::Node* node = motionUnit.getNode(id);
        if (!node) return 0;
        node->setFlags(static_cast<uint32_t>(flag), on);
        return 1;
    }
    const uint32_t mask = static_cast<uint32_t>(flag) & 0x7FFFFFFFu;
    if (on) {
        context.userFlags |= mask;
        return static_cast<int32_t>(mask);
    }
    context.userFlags &= ~mask;
    return static_cast<int32_t>(~mask);
}

bool AnimationUnit::testFlag(int32_t id, int32_t flag) const
{
    if (flag >= 0) {
        const Animation::Motion::Node* node = motionUnit.getNode(id);
        return node && node->testFlags(static_cast<uint32_t>(flag));
    }
    return (context.userFlags & static_cast<uint32_t>(flag)) != 0;
}

// ---------------------------------------------------------------- sources

void AnimationUnit::MotionSource::setName(int32_t id)
{
    objIdToString(name, sizeof name, static_cast<eObjId>(id) & 0xFFFFFFu, 0);
    prefixLength = static_cast<uint32_t>(std::strlen(name)) + 1;
    prefixState = hashPiece(hashPiece(kHashStart, name, prefixLength - 1), "_", 1);
}

bool AnimationUnit::fillSource(MotionSource& record, int32_t objectId, int32_t displayId)
{
    Hw::cFilePackage loaded;
    if (!AnimationActor::getObjDataPackage(&loaded, static_cast<uint32_t>(objectId))) return false;
    record.objectId = objectId;
    record.displayId = displayId;
    record.setName(displayId);
    record.package = loaded;
    return true;
}

void AnimationUnit::setMotionSource(int32_t objectId, int32_t displayId)
{
    if (objectId == MotionSource::kFree) return;
    for (auto& s : sources) s = MotionSource{};
    fillSource(sources[0], objectId, displayId == -1 ? objectId : displayId);
}

bool AnimationUnit::addMotionSource(int32_t objectId, int32_t displayId)
{
    if (objectId == MotionSource::kFree) return false;
    for (int32_t i = 1; i < kSourceCount; ++i) {
        if (sources[i].used()) continue;
        fillSource(sources[i], objectId, displayId == -1 ? sources[0].displayId : displayId);
        return true;
    }
    return false;
}

bool AnimationUnit::hasSourcePackage(const Hw::cFilePackage& other) const
{
    for (const auto& s : sources)
        if (s.used() && s.package.archive(0) == other.archive(0)) return true;
    return false;
}

namespace {
int32_t classifyName(const char* name, size_t length, int32_t limit)
{
    if ((name[0] >= '0' && name[0] <= '9') || length <= static_cast<size_t>(limit < 0 ? 0 : limit)) return 0;
    if (std::memchr(name, '/', length) || std::memchr(name, '\\', length)) return 2;
    return 1;
}
}  // namespace

int32_t AnimationUnit::classifyFileName(const char* name, int32_t limit)
{
    return name ? classifyName(name, std::strlen(name), limit) : 0;
}

const void* AnimationUnit::findIn(const char* name, size_t nameLength, const char* suffix, size_t suffixLength,
                                  int32_t limit, int32_t sourceEnd, size_t* size) const
{
    // The data and size of an entry of a source's package.
    auto entry = [size](const Hw::cFilePackage& package, uint32_t hash) -> const void* {
        const uint32_t index = package.findFileIndexByHash(hash);
        const void* data = package.getFileData(index);
        if (data && size) *size = package.getFileSize(index);
        return data;
    };
    switch (classifyName(name, nameLength, limit)) {
    case 2: {
        char composed[kMaxPathName + 1];
        if (!compose(composed, kMaxPathName + 1, name, suffix, nullptr)) {
            logTooLong(name, suffix, kMaxPathName);
            return nullptr;
        }
        return Hw::PackageRegistry::findByPath(composed, size);
    }
    case 1: {
        if (nameLength + suffixLength > kMaxFileName) {
            logTooLong(name, suffix, kMaxFileName);
            return nullptr;
        }
        const uint32_t hash = nameHashOf(hashPiece(hashPiece(kHashStart, name, nameLength), suffix, suffixLength));
        for (int32_t i = 0; i < sourceEnd; ++i)
            if (sources[i].used())
                if (const void* data = entry(sources[i].package, hash)) return data;
        return nullptr;
    }
    default: {
        // The source's name, "_", the name and the suffix, hashed on from
        // each source's own state without composing the text.
        for (int32_t i = 0; i < sourceEnd; ++i) {
            const MotionSource& s = sources[i];
            if (!s.used()) continue;
            if (s.prefixLength + nameLength + suffixLength > kMaxFileName) {
                logTooLong(name, suffix, kMaxFileName);
                continue;
            }
            const uint32_t hash = nameHashOf(hashPiece(hashPiece(s.prefixState, name, nameLength), suffix, suffixLength));
            if (const void* data = entry(s.package, hash)) return data;
        }
        return nullptr;
    }
    }
}

const void* AnimationUnit::findFile(const char* name, const char* suffix, int32_t limit, size_t* size) const
{
    if (!name || !suffix) return nullptr;
    return findIn(name, std::strlen(name), suffix, std::strlen(suffix), limit, kSourceCount, size);
}

const void* AnimationUnit::findMotionIn(const char* name, int32_t sourceEnd, size_t* size) const
{
    static constexpr char kMot[] = ".mot";
    static constexpr char kAnim[] = "_anim.hkx";
    if (!name) return nullptr;
    const size_t length = std::strlen(name);
    if (length == 3) {
        const char padded[5] = {'0', name[0], name[1], name[2], '\0'};
        if (const void* data = findIn(padded, 4, kMot, sizeof kMot - 1, 4, sourceEnd, size)) return data;
    }
    if (const void* data = findIn(name, length, kMot, sizeof kMot - 1, 4, sourceEnd, size)) return data;
    return findIn(name, length, kAnim, sizeof kAnim - 1, 4, sourceEnd, size);
}

const void* AnimationUnit::findMotionFile(const char* name, size_t* size) const
{
    return findMotionIn(name, kSourceCount, size);
}

const void* AnimationUnit::findOwnMotion(const char* name, size_t* size) const { return findMotionIn(name, 1, size); }

const void* AnimationUnit::findSequenceFile(const char* name, size_t* size) const
{
    if (!name) return nullptr;
    if (std::strlen(name) == 5) {
        const char padded[7] = {'0', name[0], name[1], name[2], name[3], name[4], '\0'};
        if (const void* data = findFile(padded, "_seq.bxm", 6, size)) return data;
    }
    return findFile(name, "_seq.bxm", 6, size);
}

void AnimationUnit::attachSequenceFiles(int32_t id, const char* name)
{
    auto* node = kindCast<Animation::Motion::NodeSequence>(motionUnit.getNode(id));
    if (!name || !node) return;
    char sequenceName[kMaxPathName + 1];
    for (const char* index : {"_0", "_1", "_2", "_3"}) {
        if (!compose(sequenceName, sizeof sequenceName, name, index, nullptr)) return;
        size_t size = 0;
        const void* file = findSequenceFile(sequenceName, &size);
        if (!file) return;
        node->attachSequence(sequenceName, file, size, context.entity);
    }
}

int32_t AnimationUnit::addSequence(int32_t id, const char* name, const char** text)
{
    auto* node = kindCast<Animation::Motion::NodeSequence>(motionUnit.getNode(id));
    if (!node) {
        if (text) *text = kTextBadMotion;
        return kFailed;
    }
    // The file first: its size is read only once the lookup has set it.
    size_t size = 0;
    const void* file = name ? findSequenceFile(name, &size) : nullptr;
    const int32_t position = node->attachSequence(name, file, size, context.entity);
    if (position < 0 && text) *text = kTextSequenceFailed;
    return position;
}

// ---------------------------------------------------------------- frame

float AnimationUnit::getDeltaTime() const
{
    if (state & kStateFixedStep) return kFrameStep;
    if (!context.entity || !(state & kStateTimeRate)) return 0.0f;
    return AnimationActor::getTimeRate(context.entity) * kFrameStep;
}

void AnimationUnit::update()
{
    if (!isReady() || !context.entity) return;
    const float dt = getDeltaTime();
    motionUnit.update(dt);
    controlUnit.update(dt);
    postControl.update(dt);
    postBlend.step(dt);
    state &= ~kStateFrameMark;
}

void AnimationUnit::processEvents()
{
    if (!isReady() || !context.entity) return;
    if (Animation::Motion::Node* root = motionUnit.getRoot()) root->dispatchSequence(context.entity);
}

void AnimationUnit::updatePost()
{
    if (!isReady() || !context.entity) return;
    const bool posed = !(options & kOptionSkipHiddenPose) || (context.model && !context.model->isHidden());
    if (posed) {
        postControl.restoreParts();
        pose.evaluate();
        if (state & kStateExpressions) expressions.evaluate();
        if (state & kStateRigOperators) rigOperators.evaluate();
    }
    if (!(options & kOptionNoRootMotion)) {
        switch (rootMotionMode) {
        case kRootMotionByDifference: {
            Animation::Motion::RootMovement movement{};
            motionUnit.getRootMotionByDifference(&movement, context.model);
            applyRootMotionDelta(movement.position, movement.rotation);
            break;
        }
        case kRootMotionCopyTransform:
        case kRootMotionCopyPositionRotation: {
            PartSample sample{};
            motionUnit.getRootTransform(&sample, context.model);
            if (rootMotionMode == kRootMotionCopyTransform)
                copyRootTransform(sample);
            else
                copyRootPositionRotation(sample);
            break;
        }
        case kRootMotionQueryOnly: {
            PartSample sample{};
            motionUnit.getPartTransform(&sample, 0);
            break;
        }
        default: {
            PartSample sample{};
            motionUnit.getPartTransform(&sample, 0);
            applyRootMotionDelta(sample.position, sample.rotation);
            break;
        }
        }
    }
    if (posed) motionCamera.update(&context);
}

// ---------------------------------------------------------------- root motion

void AnimationUnit::applyRootMotionDelta(const Hw::cVec4& p, const Hw::cVec4& r)
{
    cObj* model = context.model;
    if (!model) return;
    Hw::cVec4 m = p;
    if (rootMotionScale != 1.0f) {
        m.x *= rootMotionScale;
        m.y *= rootMotionScale;
        m.z *= rootMotionScale;
        m.w *= rootMotionScale;
    }
    m.x *= rootMotionAxisScale[0];
    m.y *= rootMotionAxisScale[1];
    m.z *= rootMotionAxisScale[2];
    if (rootMotionMatrix) Vec3TransformVector(&m, Hw::cVec3{m.x, m.y, m.z}, *rootMotionMatrix);
    // Turned about X first, then Y, then Z (row vectors), then into the
    // model's placement frame.
    Hw::cMatrix turn, step, tmp;
    MatrixIdentity(&turn);
    const Hw::cVec4& angles = model->angles;
    if (angles.z != 0.0f) {
        MatrixRotationZ(&step, angles.z);
        MatrixMultiply(&tmp, step, turn);
        turn = tmp;
    }
    if (angles.y != 0.0f) {
        MatrixRotationY(&step, angles.y);
        MatrixMultiply(&tmp, step, turn);
        turn = tmp;
    }
    if (angles.x != 0.0f) {
        MatrixRotationX(&step, angles.x);
        MatrixMultiply(&tmp, step, turn);
        turn = tmp;
    }
    MatrixMultiply(&tmp, turn, model->modelMatrix);
    Vec3TransformVector(&m, Hw::cVec3{m.x, m.y, m.z}, tmp);
    model->position.x += m.x;
    model->position.y += m.y;
    model->position.z += m.z;
    model->position.w += m.w;
    model->angles.x += r.x;
    model->angles.y += r.y;
    model->angles.z += r.z;
    model->angles.w += r.w;
}

void AnimationUnit::copyRootTransform(const PartSample& sample)
{
    if (!context.model) return;
    copyRootPositionRotation(sample);
    context.model->scale = sample.scale;
}

void AnimationUnit::copyRootPositionRotation(const PartSample& sample)
{
    if (!context.model) return;
    context.model->position = sample.position;
    context.model->angles = sample.rotation;
}

void AnimationUnit::resetPostBlend(float seconds)
{
    if (postBlend.state != Animation::WeightFader::kFadingIn) postBlend.state = Animation::WeightFader::kIdle;
    postBlend.fadeIn(seconds, false);
}
