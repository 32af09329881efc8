#include "lib/qtxtools/TableBinaryWriter.h"

#include <map>

namespace qtxtools {

namespace {

void be16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void be32(std::vector<uint8_t>& out, uint32_t v)
{
    be16(out, uint16_t(v >> 16));
    be16(out, uint16_t(v));
}

bool refuse(std::string* error, const char* why)
{
    if (error) *error = why;
    return false;
}

}  // namespace

TableBinaryWriter::TableBinaryWriter(uint16_t fieldCount) : fieldCount_(fieldCount)
{
    for (uint16_t f = 0; f < fieldCount; ++f) columnMap_.push_back(f);
}

bool TableBinaryWriter::write(std::vector<uint8_t>* image, std::string* error) const
{
    if (rows_.size() > 0xFFFF) return refuse(error, "more than 65535 rows");
    if (columnMap_.size() != fieldCount_) return refuse(error, "the column map needs one entry per field");
    std::vector<bool> used(fieldCount_, false);
    for (uint16_t c : columnMap_) {
        if (c >= fieldCount_ || used[c]) return refuse(error, "the column map is not a permutation of the fields");
        used[c] = true;
    }
    const size_t rowCount = rows_.size();

    // Cells by column, and the pool of distinct texts.
    std::vector<uint16_t> cells(size_t(fieldCount_) * rowCount, 0xFFFF);
    std::vector<uint8_t> pool;
    std::map<std::string, uint16_t> offsets;
    for (size_t r = 0; r < rowCount; ++r) {
        for (size_t f = 0; f < rows_[r].size() && f < fieldCount_; ++f) {
            const Cell& cell = rows_[r][f];
            if (!cell) continue;
            auto it = offsets.find(*cell);
            if (it == offsets.end()) {
                if (pool.size() >= 0xFFFF) return refuse(error, "the string pool outgrows 16-bit offsets");
                it = offsets.emplace(*cell, uint16_t(pool.size())).first;
                pool.insert(pool.end(), cell->begin(), cell->end());
                pool.push_back(0);
            }
            cells[size_t(columnMap_[f]) * rowCount + r] = it->second;
        }
    }

    std::vector<uint8_t> out{'Q', 'T', 'X', 'T', 'A', 'B', 'L', 'E'};
    be16(out, uint16_t(rowCount));
    be16(out, fieldCount_);
    const size_t poolOffset = 18 + 2 * size_t(fieldCount_) + 2 * cells.size();
    be32(out, uint32_t(poolOffset));
    be16(out, keyColumn_);
    for (uint16_t c : columnMap_) be16(out, c);
    for (uint16_t e : cells) be16(out, e);
    out.insert(out.end(), pool.begin(), pool.end());
    *image = std::move(out);
    return true;
}

std::vector<uint8_t> TableBinaryWriter::write() const
{
    std::vector<uint8_t> image;
    if (!write(&image)) image.clear();
    return image;
}

}  // namespace qtxtools
