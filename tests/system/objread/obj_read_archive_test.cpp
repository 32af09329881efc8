// Object data end to end: packages written by our tools, packed into an
// archive, mounted by the file layer and loaded through the object read
// system; a parameter file of the package is then read with cXmlBinary.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "lib/xml/XmlBinary.h"
#include "lib/xml/XmlTree.h"
#include "system/file/FilePackage.h"
#include "system/file/PackageRegistry.h"
#include "system/file/dvd_fixture.h"
#include "system/mem/Heaps.h"
#include "system/objread/ObjReadSystem.h"
#include "support/package_fixture.h"

namespace {

std::string package(const testsupport::PackageFiles& files) { return testsupport::packageString(files); }

std::string paramFile(float speed)
{
    cXmlTree tree;
    tree.setNodeName(0, "root");
    const int32_t param = tree.addChild(0, "Param");
    tree.setNodeValueTyped(tree.addChild(param, "speed"), XmlValueForm::F32, &speed);
    std::vector<uint8_t> image;
    EXPECT_TRUE(tree.writeBinary(image));
    return std::string(image.begin(), image.end());
}

bool emName(char* buffer, uint32_t size, uint32_t objId, uint32_t which)
{
    return std::snprintf(buffer, size, "em\\em%04x.%s", objId & 0xFFFF, which ? "dtt" : "dat") < int(size);
}

Hw::cHeap* gHeap = nullptr;

class ObjReadArchiveTest : public dvdtest::DvdTest {
protected:
    void SetUp() override
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE"));
        ASSERT_TRUE(heap.create(std::size_t(8) << 20, &Hw::cHeapGlobal::GetInstance(), "OBJ FILE"));
        gHeap = &heap;
        ASSERT_TRUE(Hw::PackageRegistry::create(Hw::PackageRegistry::kStartupCount));
        sys.setFileAccess(ObjReadSystem::defaultFileAccess());
        ObjReadSystem::Services services{};
        services.buildObjDataFileName = emName;
        services.getObjDataHeap = [](ObjDataHeap* out, uint32_t, uint32_t) { out->heap = gHeap; };
        sys.setServices(services);
        ASSERT_TRUE(sys.initialize(&heap));
        ASSERT_TRUE(sys.createWorkHeap(&heap));
    }
    void TearDown() override
    {
        sys.destroyWorkHeap();
        sys.finalize();
        sys.setServices({});
        Hw::PackageRegistry::destroy();
        dvdtest::DvdTest::TearDown();
        heap.destroy();
        Hw::cHeapGlobal::GetInstance().destroy();
    }
    // The end of a frame: the file layer's work, then the system's update.
    void endFrame()
    {
        frame();
        sys.update();
    }
    bool runUntil(bool (*done)(uint32_t), uint32_t objId)
    {
        for (int i = 0; i < 300; ++i) {
            if (done(objId)) return true;
            endFrame();
        }
        return done(objId);
    }

    Hw::cHeapVariable heap;
    ObjReadSystem& sys = ObjReadSystem::instance();
};

}  // namespace

TEST_F(ObjReadArchiveTest, RequestObjDataLoadsBothPackagesFromAMountedArchive)
{
    const std::string dat = package({{"em0010.bxm", paramFile(2.5f)}, {"em0010.mot", "motion"}});
    const std::string dtt = package({{"em0010.wtb", std::string(5000, 't')}});
    const std::string datOnly = package({{"em0020.bxm", paramFile(7.0f)}});
    dvdtest::putArchive(root, "data000.cpk",
                        {{"em\\em0010.dat", dat}, {"em\\em0010.dtt", dtt}, {"em\\em0020.dat", datOnly}});
    ASSERT_TRUE(start());
    ASSERT_NE(Hw::Dvd::bindArchive("data000.cpk", 0), nullptr);

    ASSERT_TRUE(requestObjData(0x20010));
    ASSERT_TRUE(runUntil(isObjDataReady, 0x20010));
    EXPECT_TRUE(isObjDataLoaded(0x20010));
    Hw::cFilePackage objPackage;
    ASSERT_TRUE(getObjData(objPackage, 0x20010));
    ASSERT_NE(objPackage.archive(1), nullptr);
    EXPECT_EQ(objPackage.findFileSizeAny("em0010.wtb"), 5000u);

    // The caller finds its parameter file by name and reads it in place.
    const void* bxm = objPackage.findFileDataAny("em0010.bxm");
    ASSERT_NE(bxm, nullptr);
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(bxm, objPackage.findFileSizeAny("em0010.bxm")), 1);
    float speed = 0;
    xml.getNodeValueF32(xml.findPath(0, "Param/speed"), &speed);
    EXPECT_EQ(speed, 2.5f);
    xml.detach();

    // Both halves are in the package registry under their request names.
    EXPECT_EQ(Hw::PackageRegistry::registeredCount(), 2u);
    EXPECT_EQ(Hw::PackageRegistry::findByPath("em\\em0010.dat\\em0010.bxm"), bxm);
    EXPECT_EQ(Hw::getBlockOwner(objPackage.archive(0)), &heap);

    // An object without a ".dtt" is complete with its ".dat"; while it is
    // still loading, getObjData leaves the caller's package as it was.
    ASSERT_TRUE(requestObjData(0x20020));
    Hw::cFilePackage other = objPackage;
    EXPECT_FALSE(getObjData(other, 0x20020));
    EXPECT_EQ(other.archive(0), objPackage.archive(0));
    ASSERT_TRUE(runUntil(isObjDataReady, 0x20020));
    ASSERT_TRUE(getObjData(other, 0x20020));
    EXPECT_EQ(other.archive(1), nullptr);
    EXPECT_NE(other.findFileDataAny("em0020.bxm"), nullptr);

    // A missing object answers at once: loaded, never ready.
    ASSERT_TRUE(requestObjData(0x20099));
    endFrame();
    EXPECT_TRUE(isObjDataLoaded(0x20099));
    EXPECT_FALSE(isObjDataReady(0x20099));

    for (uint32_t id : {0x20010u, 0x20020u, 0x20099u}) releaseObjData(id);
    endFrame();
    endFrame();
    EXPECT_EQ(Hw::PackageRegistry::registeredCount(), 0u);
    EXPECT_EQ(sys.recordCount(), 0u);
    EXPECT_EQ(sys.workCount(), 0u);
    EXPECT_TRUE(isObjDataUnrequested(0x20010));
}

TEST_F(ObjReadArchiveTest, RequestAndWaitReadsACorePackage)
{
    dvdtest::putArchive(root, "data000.cpk", {{"core\\core.dat", package({{"a.txt", "alpha"}})}});
    ASSERT_TRUE(start());
    ASSERT_NE(Hw::Dvd::bindArchive("data000.cpk", 0), nullptr);
    void* data = sys.requestAndWait(ObjReadSystem::kCorePackage, "core/core.dat", &heap, 0, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "DAT", 4), 0);
    EXPECT_EQ(Hw::PackageRegistry::registeredCount(), 1u);
    sys.releaseByName("core/core.dat");
    endFrame();
    EXPECT_EQ(Hw::PackageRegistry::registeredCount(), 0u);
}
