// Big-endian table images written by the table tool and read in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/qtxtools/TableBinaryWriter.h"
#include "lib/xml/TableBinary.h"

namespace {

using qtxtools::TableBinaryWriter;
using Cell = TableBinaryWriter::Cell;

// Three rows named Alpha, beta and Gamma by field 0, with a number, a vector
// and an empty cell.
std::vector<uint8_t> sampleImage(std::vector<uint16_t> columnMap = {0, 1, 2}, uint16_t keyColumn = 0)
{
    TableBinaryWriter w(3);
    w.setColumnMap(columnMap);
    w.setKeyColumn(keyColumn);
    w.addRow({"Alpha", "-5", "1 2 3"});
    w.addRow({"beta", std::nullopt, "1"});
    w.addRow({"Gamma", "300", std::nullopt});
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(w.write(&image, &error)) << error;
    return image;
}

uint16_t be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

TEST(TableBinary, FindRowIgnoresCase)
{
    const std::vector<uint8_t> image = sampleImage();
    cTableBinary t;
    ASSERT_EQ(t.attach(image.data(), image.size()), image.data());
    EXPECT_EQ(t.getRowCount(), 3);
    EXPECT_EQ(t.getFieldCount(), 3);
    EXPECT_EQ(t.findRow("BETA"), 1);
    EXPECT_EQ(t.findRow("alpha"), 0);
    EXPECT_EQ(t.findRow("delta"), 65535);
    EXPECT_EQ(t.findRow("Gamm"), 65535);
}

TEST(TableBinary, CellsAndTypedGetters)
{
    const std::vector<uint8_t> image = sampleImage();
    cTableBinary t;
    ASSERT_NE(t.attach(image.data(), image.size()), nullptr);
    EXPECT_EQ(t.getCellText(1, 1), nullptr);
    float f = 42;
    EXPECT_FALSE(t.getF32(1, 1, &f));
    EXPECT_EQ(f, 42);
    int64_t i64 = 0;
    EXPECT_TRUE(t.getI64(1, 0, &i64));
    EXPECT_EQ(i64, -5);
    uint8_t u8 = 0;
    EXPECT_TRUE(t.getU8(1, 2, &u8));
    EXPECT_EQ(u8, 300 & 0xFF);
    int16_t i16 = 0;
    EXPECT_TRUE(t.getI16(1, 0, &i16));
    EXPECT_EQ(i16, -5);
    uint32_t u32 = 0;
    EXPECT_TRUE(t.getU32(1, 0, &u32));
    EXPECT_EQ(u32, 0xFFFFFFFBu);
    double d = 0;
    EXPECT_TRUE(t.getF64(1, 2, &d));
    EXPECT_EQ(d, 300.0);
    float v[3] = {9, 9, 9};
    EXPECT_TRUE(t.getVec3(2, 0, v));
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    float w[3] = {9, 9, 9};
    EXPECT_TRUE(t.getVec3(2, 1, w));
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 9);  // only the first component is stored
    EXPECT_EQ(w[2], 9);
    float v4[4] = {};
    EXPECT_FALSE(t.getVec4(2, 2, v4));
}

TEST(TableBinary, NamesAndStrings)
{
    const std::vector<uint8_t> image = sampleImage();
    cTableBinary t;
    ASSERT_NE(t.attach(image.data(), image.size()), nullptr);
    EXPECT_EQ(t.getRowName(2, nullptr, 0), 5u);
    char buffer[16];
    EXPECT_EQ(t.getRowName(2, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "Gamma");
    // A buffer too small for the text keeps its start and a terminator.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(t.getRowName(0, small, 3), 0u);
    EXPECT_STREQ(small, "Al");
    EXPECT_EQ(small[3], 'x');
    EXPECT_EQ(t.getCellString(2, 0, nullptr, 0), 5);
    EXPECT_EQ(t.getCellString(2, 0, small, 4), 0);
    EXPECT_STREQ(small, "1 2");
    EXPECT_EQ(t.getCellString(1, 1, buffer, sizeof buffer), -1);
    EXPECT_STREQ(t.getCellText(0, 1), "beta");
}

TEST(TableBinary, ColumnMapAndKeyColumn)
{
    // Field 0 is stored in column 2, field 1 in column 0, field 2 in column 1;
    // the row names are column 2 (field 0).
    const std::vector<uint8_t> image = sampleImage({2, 0, 1}, 2);
    EXPECT_EQ(be16(image, 18), 2);
    cTableBinary t;
    ASSERT_NE(t.attach(image.data(), image.size()), nullptr);
    EXPECT_STREQ(t.getCellText(0, 2), "Gamma");
    EXPECT_STREQ(t.getCellText(2, 0), "1 2 3");
    EXPECT_EQ(t.findRow("gamma"), 2);
    // The cell of field 0, row 0 is entry 2 * R + 0 of the cell table.
    const size_t cells = 18 + 2 * 3;
    EXPECT_NE(be16(image, cells + 2 * (2 * 3 + 0)), 0xFFFF);
}

TEST(TableBinary, NumbersBeyondTheTableReadAsEmpty)
{
    const std::vector<uint8_t> image = sampleImage();
    cTableBinary t;
    ASSERT_NE(t.attach(image.data(), image.size()), nullptr);
    EXPECT_EQ(t.getCellText(3, 0), nullptr);
    EXPECT_EQ(t.getCellText(0, 3), nullptr);
    EXPECT_EQ(t.getCellText(0xFFFF, 0xFFFF), nullptr);
    int32_t v = 7;
    EXPECT_FALSE(t.getI32(0, 3, &v));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(t.getRowName(3, nullptr, 0), 0u);
    cTableBinary none;
    EXPECT_EQ(none.getCellText(0, 0), nullptr);
    EXPECT_EQ(none.findRow("a"), 65535);
    EXPECT_EQ(none.getRowCount(), 0);
}

TEST(TableBinary, AttachRefusesImagesThatDoNotHoldWhatTheyName)
{
    const std::vector<uint8_t> good = sampleImage();
    const size_t cells = 18 + 2 * 3;
    const size_t pool = cells + 2 * 9;
    struct Row {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<Row> rows;
    auto edited = [&](const char* what, auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        rows.push_back({what, b});
    };
    rows.push_back({"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 17)});
    rows.push_back({"column map cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    rows.push_back({"cell table cut", std::vector<uint8_t>(good.begin(), good.begin() + pool - 1)});
    rows.push_back({"last text without terminator", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    edited("pool beyond the image", [&](std::vector<uint8_t>& b) { b[12] = 0x7F; });
    edited("row count too large", [&](std::vector<uint8_t>& b) { b[8] = 0x10; });
    edited("field count too large", [&](std::vector<uint8_t>& b) { b[10] = 0x10; });
    edited("key column beyond the fields", [&](std::vector<uint8_t>& b) { b[17] = 3; });
    edited("column map beyond the fields", [&](std::vector<uint8_t>& b) { b[19] = 7; });
    edited("cell offset beyond the pool", [&](std::vector<uint8_t>& b) { b[cells] = 0x7F; });
    edited("cell offset at the last byte without a terminator", [&](std::vector<uint8_t>& b) {
        b.back() = 'x';
    });
    for (const Row& r : rows) {
        // A block of exactly the image's size, so a read past it shows.
        std::vector<uint8_t> exact(r.image);
        cTableBinary t;
        EXPECT_EQ(t.attach(exact.data(), exact.size()), nullptr) << r.what;
        EXPECT_FALSE(t.isAttached()) << r.what;
        EXPECT_EQ(t.getCellText(0, 0), nullptr) << r.what;
    }
    cTableBinary t;
    EXPECT_EQ(t.attach(nullptr, 100), nullptr);
    // An empty table is fine.
    const std::vector<uint8_t> empty = TableBinaryWriter(0).write();
    ASSERT_EQ(empty.size(), 18u);
    EXPECT_NE(t.attach(empty.data(), empty.size()), nullptr);
    EXPECT_EQ(t.findRow("x"), 65535);
}

TEST(TableBinaryWriter, RefusesWhatTheFormatCannotHold)
{
    std::string error;
    std::vector<uint8_t> image;
    TableBinaryWriter map(2);
    map.setColumnMap({0, 0});
    EXPECT_FALSE(map.write(&image, &error));
    EXPECT_FALSE(error.empty());
    TableBinaryWriter big(1);
    for (int i = 0; i < 7000; ++i) big.addRow({"row number " + std::to_string(i)});
    EXPECT_FALSE(big.write(&image, &error));
    // Equal texts share one place in the pool.
    TableBinaryWriter shared(2);
    shared.addRow({"same", "same"});
    ASSERT_TRUE(shared.write(&image, &error));
    EXPECT_EQ(image.size(), 18u + 4 + 4 + 5);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "QTXTABLE");
}

}  // namespace
