#pragma once
// Packages (".dat"/".dtt") built in a test from (name, data) pairs with our
// package writer; a refused file or build fails the test.
#include "lib/qtxtools/PackageWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using PackageFiles = std::vector<std::pair<std::string, std::string>>;

inline std::vector<uint8_t> packageBytes(const PackageFiles& files, qtxtools::PackageOptions options = {})
{
    qtxtools::PackageWriter writer(options);
    for (const auto& [name, data] : files) {
        std::string error;
        EXPECT_TRUE(writer.add(name, data, &error)) << name << ": " << error;
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(writer.build(out, &error)) << error;
    return out;
}

inline std::string packageString(const PackageFiles& files, qtxtools::PackageOptions options = {})
{
    std::vector<uint8_t> bytes = packageBytes(files, options);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace testsupport
