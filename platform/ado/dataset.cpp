/*
 * Keeps the rows of one open in memory and reaches the current one through order_, a list of row
 * positions that sorting rearranges while rows_ stays as fetched. open() runs doBeforeOpen(),
 * fetchRows() and doAfterOpen() in that order, and doBeforeClose() saves the sort text for the
 * next open. The connection's generation number is compared in active(), so closing the connection
 * makes the dataset count as closed though it still holds its rows. The connection is not owned
 * and has to outlive the dataset's use.
 */
#include "platform/ado/dataset.h"

#include <algorithm>
#include <numeric>

#include "platform/ado/error.h"
#include "platform/text/codepage.h"

namespace dravolen::ado {
namespace {

// Null passes through untyped. Decimal and Currency fields share the currency kind, so a decimal
// field carries no more decimals than a Currency does.
Value conformToField(const FieldSpec& f, const Value& v) {
    if (v.isNull()) return v;
    switch (f.type) {
        case FieldType::Integer: return Value(v.asInt());
        case FieldType::Decimal:
        case FieldType::Currency: return Value(v.asCurrency());
        case FieldType::Float: return Value(v.asDouble());
        case FieldType::DateTime: return Value(v.asDate());
        case FieldType::Boolean: return Value(v.asBool());
        case FieldType::WString: return Value(v.asWString());
        case FieldType::String:
        case FieldType::Guid:
        case FieldType::Memo: return Value(v.asString());
    }
    return v;
}

// Null first, numbers by value, texts without regard to case.
int compareValues(const Value& a, const Value& b) {
    // Gives -1 when only a is Null, 1 when only b is, and 0 when both are.
    if (a.isNull() || b.isNull()) return static_cast<int>(b.isNull()) - static_cast<int>(a.isNull());
    bool textA = a.kind() == ValueKind::String || a.kind() == ValueKind::WString;
    bool textB = b.kind() == ValueKind::String || b.kind() == ValueKind::WString;
    // One text is enough to compare both sides as texts, by their upper-case Windows-1250 bytes:
    // "10" then comes before "9".
    if (textA || textB) {
        std::string x = text::upperCp1250(a.asString()), y = text::upperCp1250(b.asString());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    double x = a.asDouble(), y = b.asDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

struct SortKey {
    int field;
    bool descending;
};

}  // namespace

Dataset::Dataset(Connection& connection, std::string name, std::vector<FieldSpec> fields)
    : connection_(&connection), name_(std::move(name)), declaredFields_(std::move(fields)) {}

void Dataset::fail(const std::string& message) const { throw DatabaseError(name_ + ": " + message); }

bool Dataset::active() const { return opened_ && connection_->generation() == openGeneration_; }

void Dataset::open() {
    if (active()) return;
    // Here the dataset was opened but its connection has closed since. Closing it first saves the
    // sort text and drops the stale rows.
    if (opened_) close();
    doBeforeOpen();
    RowSet fetched = fetchRows();
    if (!declaredFields_.empty()) {
        RowSet shaped;
        shaped.fields = declaredFields_;
        // Position in the fetched row for each declared field: with B, A declared and A, B, C
        // fetched it holds 1, 0, and C is dropped.
        std::vector<int> source;
        for (const auto& f : declaredFields_) {
            int i = fetched.fieldIndex(f.name);
            if (i < 0) fail("Field '" + f.name + "' not found");
            source.push_back(i);
        }
        for (auto& row : fetched.rows) {
            std::vector<Value> out;
            for (size_t k = 0; k < source.size(); ++k)
                out.push_back(conformToField(declaredFields_[k], row[source[k]]));
            shaped.rows.push_back(std::move(out));
        }
        fetched = std::move(shaped);
    }
    // The state is replaced only now, so an error while fetching or shaping leaves the dataset
    // closed.
    rows_ = std::move(fetched);
    sort_.clear();
    order_.resize(rows_.rows.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    current_ = 0;
    opened_ = true;
    // Has to be set before doAfterOpen(), which applies the sort through setSort() and so needs
    // active() to be true.
    openGeneration_ = connection_->generation();
    doAfterOpen();
}

void Dataset::close() {
    if (!opened_) return;
    // Runs before anything is cleared, because it reads sort_.
    doBeforeClose();
    opened_ = false;
    rows_ = RowSet{};
    order_.clear();
    sort_.clear();
    current_ = 0;
}

void Dataset::first() {
    if (!active()) fail("Cannot perform this operation on a closed dataset");
    current_ = 0;
}

void Dataset::next() {
    if (!active()) fail("Cannot perform this operation on a closed dataset");
    // Stops one past the last row, which is the position eof() reports.
    if (current_ < order_.size()) ++current_;
}

bool Dataset::eof() const { return !active() || current_ >= order_.size(); }

int Dataset::recordCount() const { return active() ? static_cast<int>(rows_.rows.size()) : 0; }

Value Dataset::fieldByName(std::string_view field) const {
    // A closed dataset checks the name against its declared fields, so a wrong name is reported as
    // such before the closed state is. Past the last row a known field reads as Null.
    const std::vector<FieldSpec>& known = active() || declaredFields_.empty() ? rows_.fields : declaredFields_;
    bool found = std::any_of(known.begin(), known.end(),
                             [&](const FieldSpec& f) { return text::equalsNoCase(f.name, field); });
    if (!found) fail("Field '" + std::string(field) + "' not found");
    if (!active()) fail("Cannot perform this operation on a closed dataset");
    if (current_ >= order_.size()) return Value();
    return rows_.rows[order_[current_]][rows_.fieldIndex(field)];
}

void Dataset::setSort(std::u16string_view sort) {
    if (!active()) fail("Cannot perform this operation on a closed dataset");
    sort_ = std::u16string(sort);
    applySort();
}

// Builds the sort keys from sort_, orders the row positions by them and returns to the first row.
// Empty items between commas are skipped.
void Dataset::applySort() {
    std::vector<SortKey> keys;
    std::string spec = text::utf16ToCp1250(sort_);
    size_t start = 0;
    while (start <= spec.size()) {
        size_t comma = spec.find(',', start);
        if (comma == std::string::npos) comma = spec.size();
        std::string item = text::trim(std::string_view(spec).substr(start, comma - start));
        start = comma + 1;
        if (item.empty()) continue;
        bool descending = false;
        // Only a last word ASC or DESC is taken as the direction: "KOD DESC" sorts KOD downwards,
        // while in "KOD FIRMY" the whole text is the field name.
        size_t blank = item.rfind(' ');
        if (blank != std::string::npos) {
            std::string dir = text::upperAscii(item.substr(blank + 1));
            if (dir == "ASC" || dir == "DESC") {
                descending = dir == "DESC";
                item = text::trim(item.substr(0, blank));
            }
        }
        int index = rows_.fieldIndex(item);
        if (index < 0) fail("Field '" + item + "' not found");
        keys.push_back({index, descending});
    }
    // Starting again from the fetched order keeps an earlier sort from showing among equal rows,
    // since the stable sort leaves ties as they stand. With no keys this alone restores the
    // fetched order.
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        for (const auto& k : keys) {
            int c = compareValues(rows_.rows[a][k.field], rows_.rows[b][k.field]);
            if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    current_ = 0;
}

void Dataset::doBeforeOpen() { SortowaniePrzedOtwarciem = sort_; }

void Dataset::doAfterOpen() {
    if (!active()) return;
    // Applies the text saved at the last close; if it is empty, the rows stay in fetched order.
    setSort(text::cp1250ToUtf16(SortowaniePrzyZamknieciu));
    if (ZachowajSortowanie && sort_ == SortowaniePrzedOtwarciem &&
        (!sort_.empty() || !SortowanieZapamietane.empty()))
        setSort(SortowanieZapamietane);
}

void Dataset::doBeforeClose() {
    SortowaniePrzyZamknieciu = text::utf16ToCp1250(sort_);
    // With ZachowajSortowanie off, or no sort in force, a text remembered earlier is dropped.
    SortowanieZapamietane = (ZachowajSortowanie && !sort_.empty()) ? sort_ : std::u16string();
}

}  // namespace dravolen::ado
