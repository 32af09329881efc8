// The archives' object ids through the model layer's name table, installed
// as the application installs it at start-up.
#include <gtest/gtest.h>

#include <string>

#include "lib/archive/ObjIdNames.h"
#include "lib/serialize/Serializable.h"
#include "model/ObjId.h"

namespace {

struct InstalledTable {
    InstalledTable() { sys::setObjIdNameTable(&objIdFromString, &objIdToString); }
    ~InstalledTable() { sys::setObjIdNameTable(nullptr, nullptr); }
};

TEST(ObjIdArchive, NamesRoundTripThroughText)
{
    InstalledTable table;
    const struct {
        eObjId id;
        const char* text;
    } cases[] = {
        {0x20010u, "em0010"},
        {0x11020010u, "HAKO_em0010"},  // the archives ask for the "_" separator
        {0x120F0401u, "ASSET_ba0401"},
        {0x700000u, "eObjInvalid"},    // an id without a name
        {kObjIdInvalid, "eObjInvalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        lib::sany_detail::SerializableAnyImplT<sys::ObjIdValue> value(sys::ObjIdValue{c.id});
        lib::StaticArray<char, 64> out;
        ASSERT_TRUE(value.writeText(out));
        EXPECT_STREQ(out.data(), c.text);

        lib::sany_detail::SerializableAnyImplT<sys::ObjIdValue> back(sys::ObjIdValue{0});
        EXPECT_TRUE(back.readText(out.data()));
        const bool named = std::string(c.text) != "eObjInvalid";
        EXPECT_EQ(back.value().id, named ? c.id : kObjIdInvalid);
    }
}

}  // namespace
