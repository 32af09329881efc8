// The object steps of an entity's creation: the object bound to its ids and
// data, placed from the set information, its model built (from the common
// dummy, prepared model data, a source object or a model image) and its
// placement properties applied before the actor's own set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "behavior_test_support.h"
#include "model/ModelData.h"
#include "model/ObjDataLoader.h"
#include "model/ObjSetup.h"

namespace {

using namespace behaviortest;

// An id with object data (scene objects have none).
constexpr uint32_t kId = kCandidateId;

// What the loader's read system is asked, in order.
std::vector<std::string>* gReads = nullptr;
void note(const char* what, uint32_t id)
{
    if (gReads) gReads->push_back(std::string(what) + " " + std::to_string(id));
}

// An actor that notes what its object holds when its set-up runs.
class ProbeBehavior : public TestBehavior {
public:
    static inline uint8_t userByteAtSetup = 0;
    static inline const cModelData* modelAtSetup = nullptr;
    static inline uint8_t boundAtSetup = 0;
    static Behavior* make(Hw::cHeap*) { return new ProbeBehavior; }
    bool setup() override
    {
        userByteAtSetup = userByte;
        modelAtSetup = modelData;
        boundAtSetup = dataBound;
        return TestBehavior::setup();
    }
};

class EntityObjectTest : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        gReads = &reads;
        cObjDataLoader::ReadSystem r = cObjDataLoader::defaultReadSystem();
        r.fileExists = [](const char*) { return false; };
        r.requestRead = [](uint32_t id) {
            note("request", id);
            return true;
        };
        r.cancelRead = [](uint32_t id) { note("cancel", id); };
        r.addRef = [](uint32_t id) { note("ref", id); };
        r.releaseRef = [](uint32_t id) { note("unref", id); };
        cObjDataLoader::setReadSystem(r);
        BehaviorClassTable::installClass(kId, &ProbeBehavior::make);
        ProbeBehavior::userByteAtSetup = 0;
        ProbeBehavior::modelAtSetup = nullptr;
        ProbeBehavior::boundAtSetup = 0;
        const std::vector<uint8_t> cube = qtxtools::writeWmb(qtxtools::makeCubeModel());
        cube_ = modeltest::Image(cube);
    }
    void TearDown() override
    {
        system_->finalize();
        ASSERT_TRUE(system_->initialize());
        cObjDataLoader::setReadSystem(cObjDataLoader::defaultReadSystem());
        gReads = nullptr;
        EntityScene::TearDown();
    }
    int count(const std::string& line) const { return int(std::count(reads.begin(), reads.end(), line)); }
    std::vector<std::string> reads;
    modeltest::Image cube_;
};

const std::string kData = std::to_string(kId);

}  // namespace

TEST_F(EntityObjectTest, TheObjectIsBoundPlacedAndBuiltBeforeTheActorsSetUp)
{
    // One byte-class placement tag: 66 (the user byte) = 9.
    const uint8_t properties[] = {1, 0, 0, 1, 66, 0, 0, 0, 9};
    SetInfo set;
    set.variation = 3;
    set.setWords[0] = 11;
    set.setWords[1] = 22;
    set.setWords[2] = 33;
    set.position[0] = 1.0f;
    set.position[1] = 2.0f;
    set.position[2] = 3.0f;
    set.rotation[1] = 0.25f;
    set.rotation[3] = 0.5f;
    set.scale[0] = set.scale[1] = set.scale[2] = 2.0f;
    set.worldMatrix.m[3][0] = 4.0f;
    set.properties = properties;
    set.propertiesSize = sizeof properties;

    Entity* e = system_->createEntity(nullptr, kId, &set);
    ASSERT_NE(e, nullptr);
    cObj* obj = e->getObj();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->objectId, kId);
    EXPECT_EQ(obj->dataId, kId);
    EXPECT_EQ(obj->dataSubId, 3);
    EXPECT_EQ(obj->entity, e);
    EXPECT_EQ(obj->position.x, 1.0f);
    EXPECT_EQ(obj->position.z, 3.0f);
    EXPECT_EQ(obj->position.w, 1.0f);
    EXPECT_EQ(obj->angles.y, 0.25f);
    EXPECT_EQ(obj->angles.w, 0.5f) << "the rotation's fourth float is kept";
    EXPECT_EQ(obj->scale.y, 2.0f);
    EXPECT_EQ(obj->scale.w, 1.0f);
    EXPECT_EQ(obj->creationWords[0], 11u);
    EXPECT_EQ(obj->creationWords[1], 22u);
    EXPECT_EQ(obj->creationWords[2], 33u);
    EXPECT_EQ(obj->modelMatrix.m[3][0], 4.0f);
    EXPECT_EQ(obj->inverseModelMatrix.m[3][0], -4.0f);
    // Built from the common dummy before the actor's set-up, which saw the
    // property block applied.
    ASSERT_NE(obj->modelData, nullptr);
    EXPECT_GT(obj->meshCount, 0u);
    EXPECT_EQ(ProbeBehavior::modelAtSetup, obj->modelData);
    EXPECT_EQ(ProbeBehavior::boundAtSetup, 1);
    EXPECT_EQ(ProbeBehavior::userByteAtSetup, 9);
    EXPECT_EQ(count("ref " + kData), 1) << "the bound object holds its data";
    EXPECT_EQ(count("request " + kData), 0) << "no early request without flag bit 31";

    e->requestRelease();
    passes(3);
    EXPECT_EQ(system_->activeCount(), 0u);
    EXPECT_EQ(count("unref " + kData), 1) << "destroying the entity gives the data back";
}

TEST_F(EntityObjectTest, ASourceObjectAndPreparedModelDataAreTakenOver)
{
    SetInfo set;
    set.variation = 5;
    Entity* source = system_->createEntity(nullptr, kId, &set);
    ASSERT_NE(source, nullptr);
    cObj* from = source->getObj();
    from->userWords[1] = 77;

    EntityCreateInfo info;
    info.objId = info.classObjId = kId;
    info.sourceObj = from;
    info.modelData = cModelDataManager::getModelData(cube_.data(), cube_.size);
    ASSERT_NE(info.modelData, nullptr);
    Entity* piece = system_->create(info);
    ASSERT_NE(piece, nullptr);
    cObj* obj = piece->getObj();
    EXPECT_EQ(obj->dataId, from->dataId);
    EXPECT_EQ(obj->dataSubId, 5) << "the source's model variation";
    EXPECT_EQ(obj->modelData, info.modelData) << "the prepared data, not the dummy";
    EXPECT_NE(obj->modelData, from->modelData);
    EXPECT_EQ(obj->frameWord, from->frameWord) << "the copy takes the source's state";
    EXPECT_EQ(obj->userWords[1], 77u);
}

TEST_F(EntityObjectTest, AModelImageBuildsTheModelAndABadOneFailsTheCreation)
{
    EntityCreateInfo info;
    info.objId = info.classObjId = kId;
    info.flags = EntityCreateInfo::kModelFromResource;
    info.modelImage = cube_.data();
    info.modelImageSize = cube_.size;
    Entity* e = system_->create(info);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getObj()->modelData, cModelDataManager::getModelData(cube_.data(), cube_.size));

    const std::vector<uint8_t> junkBytes(64, 0x5A);
    const modeltest::Image junk(junkBytes);
    info.modelImage = junk.data();
    info.modelImageSize = junk.size;
    TestBehavior::resetCounts();
    const int refs = count("ref " + kData), unrefs = count("unref " + kData);
    EXPECT_EQ(system_->create(info), nullptr);
    EXPECT_EQ(TestBehavior::disables.load(), 1) << "the object is disabled once";
    EXPECT_GE(TestBehavior::releases.load(), 1);
    EXPECT_EQ(count("ref " + kData) - refs, count("unref " + kData) - unrefs) << "unbound again";
    EXPECT_EQ(system_->activeCount(), 1u);
}

TEST_F(EntityObjectTest, WithoutAnyModelTheCreationFailsAndGivesTheDataBack)
{
    ModelHooks hooks = modelHooks();
    hooks.commonPackage = []() -> const Hw::cFilePackage* { return nullptr; };
    setModelHooks(hooks);
    EXPECT_EQ(system_->createEntity(nullptr, kId, nullptr), nullptr);
    EXPECT_EQ(TestBehavior::disables.load(), 1);
    EXPECT_EQ(TestBehavior::cleanups.load(), 1);
    EXPECT_EQ(count("ref " + kData), count("unref " + kData));
    EXPECT_EQ(system_->activeCount(), 0u);
}

TEST_F(EntityObjectTest, FlagBit31AsksForTheDataBeforeTheLoadAndGivesTheRequestBack)
{
    EntityCreateInfo info;
    info.objId = info.classObjId = kId;
    info.flags = EntityCreateInfo::kRequestDataFirst;
    ASSERT_NE(system_->create(info), nullptr);
    EXPECT_EQ(count("request " + kData), 1);
    EXPECT_EQ(count("cancel " + kData), 1) << "the bound object's references keep the data";
    EXPECT_EQ(count("ref " + kData), 1);
}
