// Unique records and the behaviour database: pool order, exhaustion, and
// data that outlives its actor for half a second.
#include <gtest/gtest.h>

#include "behavior/BehaviorDatabase.h"
#include "behavior_test_support.h"

namespace {

using behaviortest::ensureHeaps;

constexpr float kFrame = 0.016666668f;

class Database : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        ASSERT_TRUE(createBehaviorDatabaseAndAllocator());
        db_ = getBehaviorDatabase();
        pool_ = getBehaviorUniqueAllocator();
    }
    void TearDown() override { destroyBehaviorDatabaseAndAllocator(); }
    BehaviorDatabase* db_ = nullptr;
    BehaviorUniqueAllocator* pool_ = nullptr;
};

TEST_F(Database, RecordsComeInIdOrderAndAFreedOneComesBack)
{
    BehaviorUniqueRecord* r0 = db_->allocateUniqueRecord();
    BehaviorUniqueRecord* r1 = db_->allocateUniqueRecord();
    BehaviorUniqueRecord* r2 = db_->allocateUniqueRecord();
    ASSERT_TRUE(r0 && r1 && r2);
    EXPECT_EQ(r0->id, 0u);
    EXPECT_EQ(r1->id, 1u);
    EXPECT_EQ(r2->id, 2u);
    EXPECT_EQ(r1->references(), 1u);
    pool_->free(r1);
    EXPECT_EQ(db_->allocateUniqueRecord(), r1);
    EXPECT_EQ(pool_->usedCount(), 3u);
}

TEST_F(Database, ExhaustedPool)
{
    for (uint32_t i = 0; i < BehaviorUniqueAllocatorImplement::kCapacity; ++i)
        ASSERT_NE(db_->allocateUniqueRecord(), nullptr) << i;
    EXPECT_EQ(pool_->usedCount(), 2048u);
    EXPECT_EQ(pool_->usagePercent(), 100.0f);
    EXPECT_EQ(db_->allocateUniqueRecord(), nullptr);
    EXPECT_EQ(pool_->reserved(), 0u);
}

TEST_F(Database, FindMatchesById)
{
    BehaviorUniqueRecord* r = db_->allocateUniqueRecord();
    BehaviorData* data = db_->getOrCreate(r);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(db_->getOrCreate(r), data);
    BehaviorUniqueRecord copy;
    copy.id = r->id;
    EXPECT_EQ(db_->find(&copy), data) << "another pointer with the same id";
    copy.id = r->id + 1;
    EXPECT_EQ(db_->find(&copy), nullptr);
}

// The actor goes, a new one takes the record within 0.5 s and keeps the
// data; it stays live however long the wait would have run.
TEST_F(Database, ReattachWithinHalfASecondKeepsTheData)
{
    BehaviorUniqueRecord* r = db_->allocateUniqueRecord();
    BehaviorData* data = db_->getOrCreate(r);
    data->words[0] = 42;
    db_->release(r, data);
    for (int i = 0; i < 10; ++i) db_->update(kFrame);
    r->addReference();
    EXPECT_EQ(db_->getOrCreate(r), data);
    for (int i = 0; i < 60; ++i) db_->update(kFrame);
    EXPECT_EQ(db_->getOrCreate(r), data) << "the pending free was dropped";
    EXPECT_EQ(data->words[0], 42u);
    EXPECT_EQ(pool_->usedCount(), 1u);
}

TEST_F(Database, ThirtyFramesAfterTheLastReleaseTheDataIsFresh)
{
    BehaviorUniqueRecord* r = db_->allocateUniqueRecord();
    BehaviorData* data = db_->getOrCreate(r);
    data->words[0] = 42;
    db_->release(r, data);
    for (int i = 0; i < 29; ++i) db_->update(kFrame);
    EXPECT_EQ(db_->find(r), data) << "kept under 0.5 s";
    db_->update(kFrame);
    EXPECT_EQ(db_->find(r), nullptr);
    EXPECT_EQ(pool_->usedCount(), 0u) << "the record is back in the pool";
    BehaviorUniqueRecord* again = db_->allocateUniqueRecord();
    EXPECT_EQ(again, r);
    BehaviorData* fresh = db_->getOrCreate(again);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->words[0], 0u);
    EXPECT_EQ(fresh->matrix[0][0], 1.0f);
    EXPECT_EQ(fresh->matrix[0][1], 0.0f);
}

}  // namespace
