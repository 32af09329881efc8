#include "animation/MotionUnit.h"

#include <cstring>

#include "system/math/Matrix.h"

namespace Animation {
namespace Motion {

bool Unit::createRoot(SequenceTable* sequenceTable)
{
    if (root_) return false;
    for (const auto& slot : slots_)
        if (slot.getNode()) return false;
    NodeParallel* root = NodePool::instance().create<NodeParallel>();
    if (!root) return false;
    root->setup(kRootId, kRootName, 0, effectHolders_);
    root->setSyncLength(0.0f, 0.0f);
    root->refresh();
    root_ = root;
    sequenceTable_ = sequenceTable;
    return true;
}

void Unit::release()
{
    if (root_) NodePool::instance().destroy(root_);
    root_ = nullptr;
    for (auto& slot : slots_) slot.detach();
    activeHandler_.detach();
    for (auto*& holder : effectHolders_) destroyEffectHolder(effectHolders_, holder);
    effectTag_ = 0;
}

void Unit::update(float dt)
{
    if (!root_) return;
    for (Node* c = root_->firstChild(); c;) {
        Node* next = c->nextSibling();
        if (c->isFinished()) NodePool::instance().destroy(c);
        c = next;
    }
    float length = 0.0f, weight = 0.0f;
    root_->getSyncLength(&length, &weight);
    root_->update(dt, -1.0f);
}

Node* Unit::resolve(int32_t id) const
{
    if (id == kNone) return nullptr;
    if (isSlot(id)) return slots_[id].getNode();
    return NodePool::instance().handles().find(id);
}

Node* Unit::activeOrRoot() const
{
    Node* active = activeHandler_.getNode();
    return active ? active : root_;
}

void Unit::emptyStoppedSlots()
{
    for (auto& slot : slots_)
        if (slot.getNode() && slot.getNode()->isStopped()) slot.detach();
}

void Unit::stopSlot(const Context& context, int32_t slot, float fadeTime)
{
    if (slot != kNone) {
        if (Node* node = resolve(slot)) node->stop(context.entity, fadeTime);
        if (slot == 0 && root_) root_->stopReplaceable(context.entity, fadeTime);
    }
    emptyStoppedSlots();
    if (Node* active = activeHandler_.getNode(); active && active->isStopped()) activeHandler_.detach();
}

SequenceEffectHolder* Unit::takeHolderFrom(int32_t slot)
{
    Node* node = resolve(slot);
    return node && !node->isStopped() ? node->takeEffectHolder() : nullptr;
}

int32_t Unit::enterStarted(Node* node, int32_t slot)
{
    int32_t result = node->getHandle();
    if (isSlot(slot)) {
        if (!slots_[slot].getNode()) slots_[slot].attach(node);
        result = slot;
    }
    if (node->testFlags(Node::kFlagActive) && !activeHandler_.getNode()) activeHandler_.attach(node);
    return result;
}

int32_t Unit::failStart(Node* node, SequenceEffectHolder* taken)
{
    destroyEffectHolder(effectHolders_, taken);
    NodePool::instance().destroy(node);
    return kNone;
}

void Unit::stop(const Context& context, int32_t id, float fadeTime)
{
    Node* node = resolve(id);
    if (!node) return;
    node->stop(context.entity, fadeTime);
    if (fadeTime <= 0.0f && node != root_) NodePool::instance().destroy(node);
    if (isSlot(id)) slots_[id].detach();
}

void Unit::stopWhereFlags(const Context& context, float fadeTime, uint32_t mask)
{
    if (root_) root_->stopWhereFlags(context.entity, fadeTime, mask);
    emptyStoppedSlots();
}

Node* Unit::getNode(int32_t id) const { return resolve(id); }

namespace {
const Node* findInTree(const Node* node, const char* name)
{
    if (std::strcmp(node->getName(), name) == 0) return node;
    for (const Node* c = node->firstChild(); c; c = c->nextSibling())
        if (const Node* found = findInTree(c, name)) return found;
    return nullptr;
}
}  // namespace

int32_t Unit::findNodeByName(const char* name) const
{
    if (!name) return kNone;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (const Node* n = slots_[i].getNode(); n && std::strcmp(n->getName(), name) == 0) return i;
    const Node* found = root_ ? findInTree(root_, name) : nullptr;
    return found ? found->getHandle() : kNone;
}

const char* Unit::getNodeName(int32_t id) const
{
    const Node* n = resolve(id);
    return n ? n->getName() : "";
}

bool Unit::isEnd(int32_t id) const
{
    Node* n = resolve(id);
    if (!n) return true;
    bool anySlot = false;
    for (const auto& slot : slots_) anySlot = anySlot || slot.getNode() != nullptr;
    return !anySlot || n->isEnd();
}

float Unit::getFrame(int32_t id) const
{
    Node* n = resolve(id);
    return n ? n->getFrame() : -1.0f;
}

float Unit::getFrameCount(int32_t id) const
{
    Node* n = resolve(id);
    return n ? n->getFrameCount() : -1.0f;
}

void Unit::setFrame(int32_t id, float time)
{
    if (Node* n = resolveOrRoot(id)) n->setFrame(time, nullptr);
}

void Unit::setFrameKeepPrevious(int32_t id, float time)
{
    if (Node* n = resolveOrRoot(id)) n->setFrameKeepPrevious(time, nullptr);
}

float Unit::getRate(int32_t id) const
{
    const Node* n = resolve(id);
    return n ? n->getAccumulatedRate() : 0.0f;
}

bool Unit::setFrameRate(int32_t id, uint8_t rate)
{
    NodePlay* play = exactCast<NodePlay>(resolve(id));
    return play && play->setFrameRate(rate);
}

void Unit::setCameraTrack(int32_t id, uint8_t index)
{
    if (NodePlay* play = exactCast<NodePlay>(resolve(id))) play->setCameraTrack(index);
}

bool Unit::setSpeed(int32_t id, float value)
{
    Node* n = resolve(id);
    return n && n->setSpeed(value, nullptr);
}

bool Unit::setRate(int32_t id, float value)
{
    Node* n = resolve(id);
    return n && n->setRate(value, nullptr);
}

bool Unit::setWeight(int32_t id, float value)
{
    Node* n = resolve(id);
    return n && n->setWeight(value, nullptr);
}

bool Unit::setNodeFlags(int32_t id, uint32_t mask, bool set)
{
    Node* n = resolve(id);
    if (!n) return false;
    n->setFlags(mask, set);
    return true;
}

bool Unit::testNodeFlag(int32_t id, uint32_t mask) const
{
    const Node* n = resolve(id);
    return n && n->testFlags(mask);
}

void Unit::setNodeProperties(int32_t id, uint32_t mask, uint32_t value)
{
    if (Node* n = resolveOrRoot(id)) n->setSequenceProperties(mask, value);
}

bool Unit::setBlendParameter(int32_t id, float x, float y, float z)
{
    NodeBlend* blend = kindCast<NodeBlend>(resolve(id));
    if (!blend) return false;
    blend->setParameter(x, y, z);
    return true;
}

void Unit::getPartTransform(PartSample* out, int32_t part) const
{
    Node* n = activeOrRoot();
    if (n && n->getPartTransform(out, part)) return;
    out->position.x = out->position.y = out->position.z = 0.0f;
    out->rotation.x = out->rotation.y = out->rotation.z = 0.0f;
}

void Unit::getRootMotionByDifference(RootMovement* out, const cObj* model) const
{
    Node* n = activeOrRoot();
    PartSample current{}, previous{};
    if (!n || !n->getRootMotion(&current, &previous, model)) {
        out->position.x = out->position.y = out->position.z = 0.0f;
        out->rotation.x = out->rotation.y = out->rotation.z = 0.0f;
        return;
    }
    const Hw::cVec4 d{{current.position.x - previous.position.x, current.position.y - previous.position.y,
                       current.position.z - previous.position.z},
                      current.position.w - previous.position.w};
    out->rotation = {{current.rotation.x - previous.rotation.x, current.rotation.y - previous.rotation.y,
                      current.rotation.z - previous.rotation.z},
                     current.rotation.w - previous.rotation.w};
    // The step's movement in the previous root frame: the difference turned
    // back by the previous rotation (Rx x Ry x Rz of the negated angles).
    Hw::cMatrix m;
    const Hw::cVec3 back{previous.rotation.x * -1.0f, previous.rotation.y * -1.0f, previous.rotation.z * -1.0f};
    MatrixFromEuler(&m, back, 5);
    out->position.x = d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0];
    out->position.y = d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1];
    out->position.z = d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2];
    out->position.w = d.w;
}

void Unit::getRootTransform(PartSample* out, const cObj* model) const
{
    Node* n = slots_[0].getNode();
    PartSample s{};
    if (n && n->getRootTransform(&s, model) && s.weight > Node::kWeightEpsilon) {
        *out = s;
        return;
    }
    out->position.x = out->position.y = out->position.z = 0.0f;
    out->rotation.x = out->rotation.y = out->rotation.z = 0.0f;
    out->scale.x = out->scale.y = out->scale.z = 1.0f;
}

}  // namespace Motion
}  // namespace Animation
