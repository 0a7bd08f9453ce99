/*
 * Keeps a table in memory for a caller to walk, look up by field name and edit. Fill converts
 * values to their field's type and packs each row into a numbered record of cells; open() then
 * indexes the names and puts the cursor on the first row. Reads unpack the current row's record
 * once into readValues_, or come from buffer_ during an edit or append. Edit or Append must
 * precede SetFieldValue; Post stores the buffer and, with logging on, marks the row as changed.
 * Moving the cursor posts a pending edit first.
 */
#include "platform/datasets/client_dataset.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/datasets/field_values.h"
#include "platform/text/codepage.h"

namespace dravolen::datasets {
namespace {

// Reads hand out references, so the Null for a dataset without a current row needs an object that
// outlives the call.
const Value kNullValue;

struct KindName {
    FieldKind kind;
    const char* name;
};

// Searched in both directions, by kind and by name. A new FieldKind needs an entry here and a
// larger array size: without one it would be written as "string" and its name not recognised.
constexpr std::array<KindName, 19> kKindNames = {{
    {FieldKind::String, "string"},       {FieldKind::WideString, "string.uni"},
    {FieldKind::Fixed, "fixed"},         {FieldKind::FixedFmt, "fixedFMT"},
    {FieldKind::Int8, "i1"},             {FieldKind::Int16, "i2"},
    {FieldKind::Int32, "i4"},            {FieldKind::Int64, "i8"},
    {FieldKind::UInt8, "ui1"},           {FieldKind::UInt16, "ui2"},
    {FieldKind::UInt32, "ui4"},          {FieldKind::Float4, "r4"},
    {FieldKind::Float8, "r8"},           {FieldKind::Boolean, "boolean"},
    {FieldKind::Date, "date"},           {FieldKind::Time, "time"},
    {FieldKind::DateTime, "dateTime"},   {FieldKind::SqlDateTime, "SQLdateTime"},
    {FieldKind::Blob, "bin.hex"},
}};

}  // namespace

const char* fieldTypeName(FieldKind kind) {
    for (const auto& k : kKindNames)
        if (k.kind == kind) return k.name;
    return "string";
}

// Leaves out untouched when no name matches, so a caller must test the result before using it.
bool fieldKindFromName(std::string_view name, FieldKind& out) {
    for (const auto& k : kKindNames)
        if (equalsAscii(name, k.name)) {
            out = k.kind;
            return true;
        }
    return false;
}

FieldDef fieldFromSpec(const ado::FieldSpec& spec) {
    FieldDef f;
    f.name = spec.name;
    switch (spec.type) {
        case ado::FieldType::String: f.kind = FieldKind::String, f.width = spec.size; break;
        // The width counts bytes, two for each character: a column of size 20 gets width 40.
        case ado::FieldType::WString: f.kind = FieldKind::WideString, f.width = spec.size * 2; break;
        case ado::FieldType::Guid: f.kind = FieldKind::String, f.width = 38, f.subtype = "Guid"; break;
        case ado::FieldType::Integer: f.kind = FieldKind::Int32; break;
        case ado::FieldType::Decimal:
            // Only the width comes from the column; the number of decimals is 4 for every decimal
            // column.
            f.kind = FieldKind::Fixed, f.width = spec.size, f.decimals = 4, f.hasDecimals = true;
            break;
        case ado::FieldType::Float: f.kind = FieldKind::Float8; break;
        // Currency and float columns share one kind; only the subtype tells them apart afterwards.
        case ado::FieldType::Currency: f.kind = FieldKind::Float8, f.subtype = "Money"; break;
        case ado::FieldType::DateTime: f.kind = FieldKind::DateTime; break;
        case ado::FieldType::Boolean: f.kind = FieldKind::Boolean; break;
        case ado::FieldType::Memo: f.kind = FieldKind::Blob, f.subtype = "Text"; break;
    }
    return f;
}

TClientDataSet::TClientDataSet(std::string name) : name_(std::move(name)) {}

void TClientDataSet::fail(const std::string& message) const {
    throw DataSetError(name_.empty() ? message : name_ + ": " + message);
}

void TClientDataSet::checkActive() const {
    if (!Active()) fail("Cannot perform this operation on a closed dataset");
}

// Clearing successor_ also closes the quick path of FieldByName: its bounds test then fails, and
// the search behind it reports the closed dataset. The name and the logging switch survive, so the
// object can be filled again.
void TClientDataSet::Close() {
    state_ = DataSetState::Inactive;
    fields_.clear();
    upperNames_.clear();
    successor_.clear();
    params_.clear();
    rows_.clear();
    clearRecords();
    buffer_.clear();
    cursor_ = 0;
    eof_ = true;
    nextChange_ = 1;
}

// Must run after fields_ is complete and before the first lookup by name, since the positions in
// upperNames_ and successor_ are those of fields_.
void TClientDataSet::indexFields() {
    upperNames_.clear();
    for (const auto& f : fields_) upperNames_.push_back(text::upperCp1250(f.name));
    const std::size_t n = fields_.size();
    successor_.resize(n);
    // Each field is first assumed to be followed by the next declared one, the last by the first:
    // three fields give 1, 2, 0.
    for (std::size_t k = 0; k < n; ++k) successor_[k] = static_cast<std::uint32_t>(k + 1 < n ? k + 1 : 0);
    // Starting at the last field makes the first lookup try field 0, because a search begins one
    // past lastFound_.
    lastFound_ = n ? n - 1 : 0;
}

// The cells, text_ and sideValues_ go together, as cells hold only positions in the other two.
// Forgetting readRecord_ matters too: record numbers restart at 0, and the old values would
// otherwise pass for those of the new record 0.
void TClientDataSet::clearRecords() {
    text_ = std::string();
    cellBlocks_.clear();
    cellCount_ = 0;
    recordCount_ = 0;
    sideValues_.clear();
    readValues_.clear();
    readRecord_ = kNoRecord;
}

// With 4096 cells a block, an end of 4097 needs two blocks. The vector holds pointers, so its
// growth moves no cell and a CellRef taken earlier stays valid. New blocks start out as Null
// cells.
void TClientDataSet::addCellBlocks(std::size_t end) {
    while (cellBlocks_.size() * kCellBlock < end) cellBlocks_.push_back(std::make_unique<CellBlock>());
}

// Numbers keep their exact 64 bits in the cell, doubles by bit pattern and not by conversion.
// Every kind not listed is moved into sideValues_ and the cell keeps its index.
TClientDataSet::Cell TClientDataSet::cellOf(Value&& v) {
    Cell c;
    switch (v.kind()) {
        case ValueKind::Null: return c;
        case ValueKind::Bool: c.kind = CellKind::Bool, c.bits = v.asBool(); return c;
        case ValueKind::Int: c.kind = CellKind::Int, c.bits = static_cast<std::uint64_t>(v.asInt()); return c;
        case ValueKind::Double: c.kind = CellKind::Double, c.bits = std::bit_cast<std::uint64_t>(v.asDouble()); return c;
        case ValueKind::Currency:
            c.kind = CellKind::Currency, c.bits = static_cast<std::uint64_t>(v.asCurrency().scaled);
            return c;
        case ValueKind::Date: c.kind = CellKind::Date, c.bits = std::bit_cast<std::uint64_t>(v.asDate().days); return c;
        default: break;
    }
    c.kind = CellKind::Side;
    // A value equal to the last one kept aside shares its place: a walk
    // that writes the same identifier into row after row (the document of
    // a run of rows) keeps it once. No value kept aside is ever changed,
    // an edit only names another.
    if (!sideValues_.empty() && sideValues_.back() == v) {
        c.bits = sideValues_.size() - 1;
        return c;
    }
    // Only the last kept value is compared: storing A, A, B, A gives the indexes 0, 0, 1, 2.
    c.bits = sideValues_.size();
    sideValues_.push_back(std::move(v));
    return c;
}

Value TClientDataSet::valueOf(const Cell& c) const {
    switch (c.kind) {
        case CellKind::Null: break;
        case CellKind::Bool: return Value(c.bits != 0);
        case CellKind::Int: return Value(static_cast<std::int64_t>(c.bits));
        case CellKind::Double: return Value(std::bit_cast<double>(c.bits));
        case CellKind::Currency: return Value(Currency::fromScaled(static_cast<std::int64_t>(c.bits)));
        case CellKind::Date: return Value(DateTime{std::bit_cast<double>(c.bits)});
        // The low 32 bits are the offset in text_, the high 32 the length: bits 0x0000000500000010
        // mean 5 bytes from offset 16.
        case CellKind::Text: return Value(std::string(text_.data() + (c.bits & 0xFFFFFFFFu), c.bits >> 32));
        case CellKind::Side: return sideValues_[c.bits];
    }
    return Value();
}

// Expects at least one value per field, already converted to the field's type, and moves them out
// of the vector.
std::uint32_t TClientDataSet::addRecord(std::vector<Value>&& values) {
    const std::uint32_t record = newRecord();
    // Records lie one after another: with 3 fields, record 2 begins at cell 6.
    const std::size_t first = std::size_t{record} * fields_.size();
    for (std::size_t i = 0; i < fields_.size(); ++i) cell(first + i) = cellOf(std::move(values[i]));
    return record;
}

std::vector<Value> TClientDataSet::recordValues(std::uint32_t record) const {
    std::vector<Value> values;
    values.reserve(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) values.push_back(recordValue(record, i));
    return values;
}

// The last step of loading, once fields, rows and cells are in place. readValues_ gets one slot
// per field here because readRecord writes to the slots without checking their number, and the
// state has to be Browse before First, which refuses a closed dataset.
void TClientDataSet::open() {
    readValues_.assign(fields_.size(), Value());
    readRecord_ = kNoRecord;
    indexFields();
    state_ = DataSetState::Browse;
    First();
}

void TClientDataSet::Fill(std::vector<FieldDef> fields, std::vector<std::vector<Value>> rows) {
    Close();
    fields_ = std::move(fields);
    rows_.reserve(rows.size());
    for (auto& values : rows) {
        if (values.size() != fields_.size()) {
            // Drops the rows already stored, so that a bad row leaves the dataset closed and not
            // half filled.
            Close();
            fail("Row of " + std::to_string(values.size()) + " values for " +
                 std::to_string(fields_.size()) + " fields");
        }
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = toFieldValue(fields_[i], values[i]);
        // The row keeps its defaults, unmodified and without an original, so loaded rows do not
        // count as changes.
        Row row;
        row.record = addRecord(std::move(values));
        rows_.push_back(row);
    }
    open();
}

void TClientDataSet::Fill(const std::vector<ado::FieldSpec>& specs, std::vector<std::vector<Value>> rows) {
    std::vector<FieldDef> fields;
    fields.reserve(specs.size());
    for (const auto& s : specs) fields.push_back(fieldFromSpec(s));
    Fill(std::move(fields), std::move(rows));
}

// Although const, a lookup updates lastFound_ and successor_, so even readers in different threads
// must not share a dataset without a lock.
int TClientDataSet::FindField(std::string_view name) const {
    // Called for every field of every row: compares without building texts.
    // A walk reads the fields in the same order row after row, so the search
    // starts after the last field found; as a rule the name is spelt as
    // declared, so that spelling is tried first.
    const std::size_t n = fields_.size();
    std::size_t i = lastFound_;
    // The field found now follows the last one in the caller's order.
    auto found = [&](std::size_t at) {
        // Teaches FieldByName the caller's order. When only fields 0 and 2 of three are read in
        // each row, the first row's search sets successor_[0] to 2, and successor_[2] is already
        // 0, so later rows need no search. The bounds tests cover names not yet indexed.
        if (lastFound_ < successor_.size() && at < n) successor_[lastFound_] = static_cast<std::uint32_t>(at);
        lastFound_ = at;
        return static_cast<int>(at);
    };
    // Goes once round all fields and ends on the last one found: with 4 fields and lastFound_ 1
    // the order is 2, 3, 0, 1. That leaves i where it began, so the second pass takes the same
    // order.
    for (std::size_t step = 0; step < n; ++step) {
        if (++i >= n) i = 0;
        const std::string& declared = fields_[i].name;
        if (declared.size() == name.size() && sameBytes(declared.data(), name.data(), name.size())) return found(i);
    }
    // Built once, on the first lookup that needs it, with the function that made upperNames_, so
    // both sides of the comparison fold letters alike, accented ones included.
    static const std::array<unsigned char, 256> upper = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = static_cast<unsigned char>(text::upperCp1250(std::string(1, static_cast<char>(b)))[0]);
        return t;
    }();
    for (std::size_t step = 0; step < n; ++step) {
        if (++i >= n) i = 0;
        if (i >= upperNames_.size()) continue;
        const std::string& candidate = upperNames_[i];
        if (candidate.size() != name.size()) continue;
        std::size_t k = 0;
        while (k < name.size() && upper[static_cast<unsigned char>(name[k])] == static_cast<unsigned char>(candidate[k]))
            ++k;
        if (k == name.size()) return found(i);
    }
    return -1;
}

// For callers that use the result as an index at once: it is never negative.
int TClientDataSet::fieldIndex(std::string_view name) const {
    int i = FindField(name);
    if (i < 0) fail("Field '" + std::string(name) + "' not found");
    return i;
}

// Rows deleted under the change log stay in rows_, so every cursor move has to step over them.
// Ends at rows_.size() when no visible row is left.
void TClientDataSet::seekVisible(std::size_t from) {
    cursor_ = from;
    while (cursor_ < rows_.size() && rows_[cursor_].deleted) ++cursor_;
}

void TClientDataSet::First() {
    checkActive();
    checkBrowseMode();
    seekVisible(0);
    eof_ = cursor_ >= rows_.size();
}

void TClientDataSet::Next() {
    checkActive();
    checkBrowseMode();
    if (eof_) return;
    std::size_t at = cursor_;
    // With rows 0, 1, 2 and row 1 deleted, the first Next goes from 0 to 2; the second finds
    // nothing, returns to 2 and sets eof_.
    seekVisible(cursor_ + 1);
    if (cursor_ >= rows_.size()) {  // stays on the last row, as the platform's cursor does
        cursor_ = at;
        eof_ = true;
    }
}

// The bookmark is the row's position in rows_. It stays good while rows are added or only marked
// deleted, but when Delete erases an earlier row, the later ones move down by one.
std::size_t TClientDataSet::Bookmark() const {
    checkActive();
    if (!hasCurrent()) fail("Cannot perform this operation on an empty dataset");
    return cursor_;
}

void TClientDataSet::GotoBookmark(std::size_t bookmark) {
    checkActive();
    // Posting comes before the jump because a posted append moves the cursor to the new row
    // itself.
    checkBrowseMode();
    if (bookmark >= rows_.size() || rows_[bookmark].deleted) fail("Record not found");
    cursor_ = bookmark;
    eof_ = false;
}

// Counts by walking all rows at each call. A row being appended is not included until it is
// posted.
int TClientDataSet::RecordCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return !r.deleted; }));
}

int TClientDataSet::ChangeCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) {
        // The deleted flag is tested apart from the status, since deleting a loaded row leaves its
        // status Unmodified. A row both modified and deleted counts once.
        return r.deleted || r.status != RowStatus::Unmodified;
    }));
}

const Value& TClientDataSet::FieldValue(int index) const {
    checkActive();
    if (index < 0 || index >= FieldCount()) fail("Field index out of range");
    return currentValue(static_cast<std::size_t>(index));
}

void TClientDataSet::readRecord(std::uint32_t record) const {
    // Each field keeps its one value, assigned in place row after row, so
    // that a walk allocates nothing once the texts' buffers have grown.
    const std::size_t n = fields_.size();
    const std::size_t first = std::size_t{record} * n;
    Value* const slots = readValues_.data();
    const char* const texts = text_.data();
    // With the old number left in place, a failure halfway would let a later read of that record
    // return a mix of two rows.
    readRecord_ = kNoRecord;  // until all are read, should one assignment fail
    for (std::size_t i = 0; i < n; ++i) {
        Value& slot = slots[i];
        const Cell c = cell(first + i);
        switch (c.kind) {
            case CellKind::Null: slot.assignNull(); break;
            case CellKind::Bool: slot.assignBool(c.bits != 0); break;
            case CellKind::Int: slot.assignInt(static_cast<std::int64_t>(c.bits)); break;
            case CellKind::Double: slot.assignDouble(std::bit_cast<double>(c.bits)); break;
            case CellKind::Currency: slot.assignCurrency(Currency::fromScaled(static_cast<std::int64_t>(c.bits))); break;
            case CellKind::Date: slot.assignDate(DateTime{std::bit_cast<double>(c.bits)}); break;
            case CellKind::Text: slot.assignString(std::string_view(texts + (c.bits & 0xFFFFFFFFu), c.bits >> 32)); break;
            case CellKind::Side: slot = sideValues_[c.bits]; break;
        }
    }
    readRecord_ = record;
}

// Also reached in Browse state when there is no current row, which is how an empty dataset reads
// Null.
const Value& TClientDataSet::valueOutsideBrowse(std::size_t index) const {
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return buffer_[index];
    return kNullValue;
}

const Value& TClientDataSet::findValue(std::string_view name) const {
    checkActive();
    return currentValue(static_cast<std::size_t>(fieldIndex(name)));
}

void TClientDataSet::Edit() {
    checkActive();
    // An edit or append already under way goes on, with the values set so far.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (!hasCurrent()) fail("Cannot perform this operation on an empty dataset");
    buffer_ = recordValues(rows_[cursor_].record);
    bufferTouched_ = false;
    touched_.assign(fields_.size(), false);
    state_ = DataSetState::Edit;
}

// The cursor stays where it was until Post adds the row at the end, so Cancel leaves the caller on
// the same row.
void TClientDataSet::Append() {
    checkActive();
    checkBrowseMode();
    buffer_.assign(fields_.size(), Value());
    bufferTouched_ = false;
    state_ = DataSetState::Insert;
}

void TClientDataSet::SetFieldValue(std::string_view name, const Value& value) {
    checkActive();
    int i = fieldIndex(name);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) fail("Dataset not in edit or insert mode");
    // Converted before anything is marked, so a value that cannot be converted leaves the buffer
    // and the marks as they were.
    buffer_[i] = toFieldValue(fields_[i], value);
    bufferTouched_ = true;
    // Only an edit needs the marks: posting an appended row writes all its cells.
    if (state_ == DataSetState::Edit) touched_[static_cast<std::size_t>(i)] = true;
}

// An edit in which no field was set stores nothing and leaves the row unmodified. Setting a field
// to the value it already had does count as a change.
void TClientDataSet::Post() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        Row row;
        row.record = addRecord(std::move(buffer_));
        if (logChanges_) {
            row.status = RowStatus::Inserted;
            row.changeOrder = nextChange_++;
        }
        rows_.push_back(std::move(row));
        cursor_ = rows_.size() - 1;
        eof_ = false;
    } else if (state_ == DataSetState::Edit && bufferTouched_) {
        postEdit();
    }
    buffer_.clear();
    touched_.clear();
    state_ = DataSetState::Browse;
}

void TClientDataSet::postEdit() {
    Row& row = rows_[cursor_];
    // Only the first logged edit of a loaded row takes a place in the log; later edits keep that
    // place, and an inserted row stays Inserted.
    if (logChanges_ && row.status == RowStatus::Unmodified) {
        row.original = row.record;
        row.status = RowStatus::Modified;
        row.changeOrder = nextChange_++;
    }
    const std::size_t n = fields_.size();
    // A record no change log keeps belongs to this row alone: the edit
    // goes into it. Else the loaded values stay for the log and the edit
    // gets a record of its own, sharing the untouched cells' texts.
    if (row.record == row.original) {
        const std::uint32_t from = row.record;
        const std::uint32_t record = newRecord();
        for (std::size_t i = 0; i < n; ++i)
            cell(std::size_t{record} * n + i) = cell(std::size_t{from} * n + i);
        row.record = record;
    }
    const std::size_t first = std::size_t{row.record} * n;
    for (std::size_t i = 0; i < n; ++i)
        if (touched_[i]) cell(first + i) = cellOf(std::move(buffer_[i]));
    // An edit in place keeps the record's number, so the values unpacked earlier would still seem
    // current. A new record has a new number and is read anyway.
    if (readRecord_ == row.record) readRecord_ = kNoRecord;
}

void TClientDataSet::Cancel() {
    checkActive();
    buffer_.clear();
    touched_.clear();
    state_ = DataSetState::Browse;
}

// Does not refuse an open edit but posts it, so moving the cursor or starting an append saves what
// was set.
void TClientDataSet::checkBrowseMode() {
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Post();
}

void TClientDataSet::Delete() {
    checkActive();
    // The appended row exists only in the buffer, so dropping that is the whole deletion and the
    // current row stays.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    // Values set in an open edit are discarded, not posted, before the row goes.
    Cancel();
    if (!hasCurrent()) fail("Cannot perform this operation on an empty dataset");
    Row& row = rows_[cursor_];
    std::size_t at = cursor_;
    // A row inserted since loading leaves no trace in the log when it is deleted again, so it can
    // really go; without logging any row can.
    if (!logChanges_ || row.status == RowStatus::Inserted) {
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        // A modified row already has its loaded record as original, and that one must stay.
        if (row.status == RowStatus::Unmodified) row.original = row.record;
        row.deleted = true;
        row.changeOrder = nextChange_++;
        // A marked row still occupies its position, so the search starts after it; an erased row's
        // successor has slid into that position. Deleting row 1 of 0, 1, 2 goes on from 2 in the
        // first case and from 1 in the second.
        ++at;
    }
    seekVisible(at);
    if (cursor_ < rows_.size()) return;
    // No row after the deleted one: the cursor goes to the new last row.
    eof_ = true;
    // Walks back over deleted rows as well: if row 2 was just deleted and row 1 before it, the
    // cursor goes from 3 to 0. eof_ stays true even though a row is current again.
    while (cursor_ > 0) {
        --cursor_;
        if (!rows_[cursor_].deleted) return;
    }
    // No visible row is left; a cursor past the end makes hasCurrent false, so reads give Null and
    // Edit fails.
    cursor_ = rows_.size();
}

}  // namespace dravolen::datasets
