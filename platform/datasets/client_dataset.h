#pragma once
// The client dataset: rows held in memory with their field definitions, a
// cursor, edits kept in a change log, and the XML data packet it loads and
// saves (packet_reader.cpp, packet_writer.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ado/types.h"
#include "platform/datasets/packet_size.h"
#include "platform/datasets/same_bytes.h"
#include "platform/value/value.h"

namespace dravolen::datasets {

// A dataset failure with the platform's message (prefixed with the dataset's
// name and ": " where it has one).
class DataSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that cannot be loaded as a data packet.
class PacketError : public DataSetError {
public:
    using DataSetError::DataSetError;
};

// Column types of the data packet, one per fieldtype name.
enum class FieldKind {
    String,       // "string": 8-bit text (Windows-1250)
    WideString,   // "string.uni"
    Fixed,        // "fixed": BCD number
    FixedFmt,     // "fixedFMT": BCD number of higher precision
    Int8,         // "i1"
    Int16,        // "i2"
    Int32,        // "i4"
    Int64,        // "i8"
    UInt8,        // "ui1"
    UInt16,       // "ui2"
    UInt32,       // "ui4"
    Float4,       // "r4"
    Float8,       // "r8" (SUBTYPE "Money" for currency fields)
    Boolean,      // "boolean"
    Date,         // "date"
    Time,         // "time"
    DateTime,     // "dateTime"
    SqlDateTime,  // "SQLdateTime"
    Blob,         // "bin.hex": base64 content; SUBTYPE Text, WideText, Binary...
};

// The fieldtype name written for a kind, and the kind of a name compared
// without regard to case (false for a name that is not a column type).
const char* fieldTypeName(FieldKind kind);
bool fieldKindFromName(std::string_view name, FieldKind& out);

struct FieldDef {
    std::string name;  // the field's name and its ROW attribute (Windows-1250)
    FieldKind kind = FieldKind::String;
    std::int32_t width = 0;     // WIDTH; 0 when the packet gives none
    std::int32_t decimals = 0;  // DECIMALS
    bool hasDecimals = false;
    std::string subtype;        // SUBTYPE ("Money", "Guid", "Text", ...)
    bool required = false;
    bool readOnly = false;
    bool hidden = false;
    // Any further FIELD attributes, kept as they came.
    std::vector<std::pair<std::string, std::string>> otherAttributes;
    // The field's properties, its PARAM child elements (Name, Value,
    // Roundtrip...): the attributes of each as they came.
    std::vector<std::vector<std::pair<std::string, std::string>>> properties;
};

// Field definition of a provider's column.
FieldDef fieldFromSpec(const ado::FieldSpec& spec);

enum class DataSetState { Inactive, Browse, Edit, Insert };

// How a packet's rows are read: Auto scans them straight from the text and
// reads a document of the whole packet where the scan declines (any form
// other than the one datasets write); the other two force one way, so that
// tests can hold them to the same results.
enum class PacketReading { Auto, Document, Scan };

class TClientDataSet {
public:
    explicit TClientDataSet(std::string name = {});

    const std::string& Name() const { return name_; }

    // --- opening and closing
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    // Drops fields, rows, change log and packet parameters.
    void Close();
    // Opens the dataset with these fields and rows, as a provider hands them
    // over; values are converted to their field's type. No change log.
    void Fill(std::vector<FieldDef> fields, std::vector<std::vector<Value>> rows);
    void Fill(const std::vector<ado::FieldSpec>& specs, std::vector<std::vector<Value>> rows);

    // --- the XML data packet (Windows-1250 text)
    // Closes the dataset, then opens it with the packet; PacketError when the
    // text is not a data packet (the dataset stays closed then).
    void LoadFromXml(std::string_view packet) { LoadFromXml(packet, PacketReading::Auto); }
    // The same read one way; false (the dataset closed) where Scan declines.
    bool LoadFromXml(std::string_view packet, PacketReading reading);
    // A COM string's packet, as its Windows-1250 text ("?" for what the
    // code page lacks) loads, converted a piece at a time where the rows
    // can be scanned, so that no whole copy of the text is made.
    void LoadFromXml(std::u16string_view packet);
    // Posts a pending edit, then writes the packet with the change log.
    std::string SaveToXml();
    // The same handed to `piece` a part at a time (the parts in order make
    // the text), so that no whole copy of it is held.
    void SaveToXml(const std::function<void(std::string_view)>& piece);

    // --- structure
    const std::vector<FieldDef>& Fields() const { return fields_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    // -1 when there is no such field; names compared without regard to case.
    int FindField(std::string_view name) const;
    // Packet PARAMS attributes other than CHANGE_LOG, in their order.
    const std::vector<std::pair<std::string, std::string>>& PacketParams() const { return params_; }

    // --- navigation
    void First();
    void Next();
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;

    // --- fields of the current row (the edit buffer while editing); an
    // empty dataset reads Null. "Field '%s' not found" for an unknown name.
    // The reference holds until the cursor moves or the dataset changes.
    const Value& FieldByName(std::string_view name) const {
        // The rule of a walk: a caller reads the fields of every row in the
        // same order of its own, so the field that followed the last one
        // found the time before is tried first, spelt as declared (a closed
        // dataset has none); any other is searched.
        if (lastFound_ < successor_.size()) [[likely]] {
            const std::size_t i = successor_[lastFound_];
            if (fields_[i].name.size() == name.size() && sameBytes(fields_[i].name.data(), name.data(), name.size()))
                [[likely]] {
                lastFound_ = i;
                return currentValue(i);
            }
        }
        return findValue(name);
    }
    const Value& FieldValue(int index) const;

    // --- editing
    void Edit();
    void Append();
    // Needs Edit or Append first; the value is converted to the field's type.
    void SetFieldValue(std::string_view name, const Value& value);
    void Post();
    void Cancel();
    void Delete();

    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool on) { logChanges_ = on; }
    // Rows inserted, modified or deleted since loading, as the change log holds them.
    int ChangeCount() const;

private:
    enum class RowStatus : std::uint8_t { Unmodified, Modified, Inserted };
    static constexpr std::uint32_t kNoRecord = 0xFFFFFFFFu;
    // A row's values are records: FieldCount() cells each. A record the
    // change log keeps as a row's original is never changed: the row's
    // first logged edit adds a record, later edits change that one.
    struct Row {
        std::uint32_t record = kNoRecord;    // current values
        std::uint32_t original = kNoRecord;  // as loaded, for a modified or deleted row
        std::uint32_t changeOrder = 0;       // place of the row's change in the log
        RowStatus status = RowStatus::Unmodified;
        bool deleted = false;
    };
    // One value held compactly: a number in place, a packet text as a span
    // of text_, anything else whole in sideValues_.
    enum class CellKind : std::uint8_t { Null, Bool, Int, Double, Currency, Date, Text, Side };
    struct Cell {
        std::uint64_t bits = 0;
        CellKind kind = CellKind::Null;
    };
    // Cells in fixed blocks, so that the store grows without copying and
    // without a doubled allocation while a packet loads. A block keeps the
    // payloads and the kinds apart: nine bytes a cell, no padding.
    static constexpr std::size_t kCellBlockBits = 12;
    static constexpr std::size_t kCellBlock = std::size_t{1} << kCellBlockBits;
    struct CellBlock {
        std::uint64_t bits[kCellBlock] = {};
        CellKind kinds[kCellBlock] = {};
    };
    // A cell where it lies in its block.
    struct CellRef {
        std::uint64_t& bits;
        CellKind& kind;
        CellRef& operator=(const Cell& c) {
            bits = c.bits;
            kind = c.kind;
            return *this;
        }
        CellRef& operator=(const CellRef& c) { return *this = Cell{c.bits, c.kind}; }
    };

    CellRef cell(std::size_t at) {
        CellBlock& b = *cellBlocks_[at >> kCellBlockBits];
        const std::size_t i = at & (kCellBlock - 1);
        return {b.bits[i], b.kinds[i]};
    }
    Cell cell(std::size_t at) const {
        const CellBlock& b = *cellBlocks_[at >> kCellBlockBits];
        const std::size_t i = at & (kCellBlock - 1);
        return {b.bits[i], b.kinds[i]};
    }
    // Posts an edit of the current row: its touched fields into the row's
    // own record where the change log does not keep that record, else into
    // a new record that starts as a copy of the current one.
    void postEdit();
    // Appends a record of Null cells and gives its number.
    std::uint32_t newRecord() {
        const std::size_t end = cellCount_ + fields_.size();
        if (end > cellBlocks_.size() * kCellBlock) addCellBlocks(end);
        cellCount_ = end;
        return recordCount_++;
    }
    // Cell blocks up to at least end cells.
    void addCellBlocks(std::size_t end);
    std::uint32_t addRecord(std::vector<Value>&& values);
    Cell cellOf(Value&& value);
    Value valueOf(const Cell& c) const;
    Value recordValue(std::uint32_t record, std::size_t field) const {
        return valueOf(cell(std::size_t{record} * fields_.size() + field));
    }
    std::vector<Value> recordValues(std::uint32_t record) const;
    void clearRecords();

    [[noreturn]] void fail(const std::string& message) const;
    void checkActive() const;
    int fieldIndex(std::string_view name) const;
    // The value of a field (a valid index) in the current row or edit buffer.
    // A row's values are converted together on the first read of one of them;
    // records never change, so the record names the values.
    const Value& currentValue(std::size_t index) const {
        if (state_ == DataSetState::Browse && hasCurrent()) [[likely]] {
            const std::uint32_t record = rows_[cursor_].record;
            if (record != readRecord_) readRecord(record);
            return readValues_[index];
        }
        return valueOutsideBrowse(index);
    }
    void readRecord(std::uint32_t record) const;
    const Value& valueOutsideBrowse(std::size_t index) const;
    const Value& findValue(std::string_view name) const;
    void indexFields();
    void open();
    void seekVisible(std::size_t from);
    bool hasCurrent() const { return cursor_ < rows_.size() && !rows_[cursor_].deleted; }
    void checkBrowseMode();

    // Packet loading, in packet_reader.cpp.
    friend class PacketReader;
    // Packet writing, in packet_writer.cpp.
    friend class PacketWriter;

    std::string name_;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<FieldDef> fields_;
    std::vector<std::string> upperNames_;  // field names upper-cased, for lookups
    mutable std::size_t lastFound_ = 0;    // where the next lookup starts
    // For each field, the field found after it the last time: a walk's
    // order learnt from the walk itself (the declared order at first).
    mutable std::vector<std::uint32_t> successor_;
    std::vector<std::pair<std::string, std::string>> params_;
    std::vector<Row> rows_;
    std::string text_;  // what text cells point into: the parsed packet, or the scanned texts
    std::vector<std::unique_ptr<CellBlock>> cellBlocks_;
    std::size_t cellCount_ = 0;
    std::uint32_t recordCount_ = 0;
    std::vector<Value> sideValues_;
    // Values of the record read last.
    mutable std::vector<Value> readValues_;
    mutable std::uint32_t readRecord_ = kNoRecord;
    std::size_t cursor_ = 0;
    bool eof_ = true;
    bool logChanges_ = true;
    std::uint32_t nextChange_ = 1;
    std::vector<Value> buffer_;  // the row being edited or appended
    bool bufferTouched_ = false;
    // The fields assigned since Edit: only these get new cells when the
    // edit is posted, the others keep the record's.
    std::vector<bool> touched_;
};

}  // namespace dravolen::datasets
