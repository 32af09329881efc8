#pragma once
// Writes big-endian table images (the format cTableBinary reads) from rows
// and columns: each row gives one optional text per field; the field-to-column
// map and the key column say where the cells are stored. Equal texts share one
// place in the string pool. The first 8 bytes of the image hold "QTXTABLE".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qtxtools {

class TableBinaryWriter {
public:
    using Cell = std::optional<std::string>;

    // fieldCount fields; column map identity, key column 0.
    explicit TableBinaryWriter(uint16_t fieldCount);

    // Field f is stored in column map[f] (a permutation of the fields).
    void setColumnMap(std::vector<uint16_t> map) { columnMap_ = std::move(map); }
    // The column whose cells name the rows.
    void setKeyColumn(uint16_t column) { keyColumn_ = column; }
    // One row: cells by field number (missing trailing cells are empty).
    void addRow(std::vector<Cell> cells) { rows_.push_back(std::move(cells)); }

    // The image; false with a reason when the table does not fit the format
    // (more than 65535 rows, a pool offset beyond 65534, a bad column map).
    bool write(std::vector<uint8_t>* image, std::string* error = nullptr) const;
    // The same, empty on failure.
    std::vector<uint8_t> write() const;

private:
    uint16_t fieldCount_;
    uint16_t keyColumn_ = 0;
    std::vector<uint16_t> columnMap_;
    std::vector<std::vector<Cell>> rows_;
};

}  // namespace qtxtools
