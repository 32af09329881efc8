#pragma once
// A data folder built in code: loose files and packed archives.
#include "lib/qtxtools/ZipWriter.h"
#include "support/temp_dir.h"
#include "system/file/Dvd.h"
#include "system/file/DvdRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dvdtest {

using Files = std::vector<std::pair<std::string, std::string>>;

inline void putFile(const testsupport::TempDir& root, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(root.file(name)).parent_path());
    ASSERT_TRUE(testsupport::writeFile(root.file(name), bytes)) << name;
}

inline std::string zipImage(const Files& files)
{
    qtxtools::ZipWriter writer;
    for (const auto& [name, data] : files) EXPECT_TRUE(writer.add(name, data)) << name;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(writer.build(bytes));
    return std::string(bytes.begin(), bytes.end());
}

inline void putArchive(const testsupport::TempDir& root, const std::string& name, const Files& files)
{
    putFile(root, name, zipImage(files));
}

// Starts the file layer on the folder and stops it at the end of the test.
class DvdTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Hw::Dvd::finalize();
        Hw::Dvd::setDirCapacity(Hw::cDvdFst::kDefaultDirCapacity);
        Hw::Dvd::setFileCapacity(Hw::cDvdFst::kDefaultFileCapacity);
        Hw::Dvd::setStringCapacity(Hw::cDvdFst::kDefaultNameCapacity);
        Hw::Dvd::setRequestCapacity(96);
        Hw::Dvd::pauseReaders(false);
        Hw::Dvd::setSerialMode(false);
        Hw::Dvd::setDiscTiming(false);
    }

    bool start(uint32_t requests = 16)
    {
        Hw::Dvd::setRequestCapacity(requests);
        return Hw::Dvd::initialize(root.path().c_str(), 1, nullptr, kExcluded, 2);
    }

    // One frame of the file layer, with the readers given time to finish.
    static void frame()
    {
        Hw::Dvd::update();
        Hw::Dvd::waitForReaders();
    }

    static constexpr const char* kExcluded[] = {"sound\\stream", "Debug\\sound"};
    testsupport::TempDir root;
};

}  // namespace dvdtest
