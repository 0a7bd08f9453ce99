// Writing of a client dataset as an XML data packet, its edits kept as the
// change log: the rows as loaded first (the originals of changed rows marked
// RowState 1), then one ROW per change in the order the changes were made.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/datasets/client_dataset.h"
#include "platform/datasets/field_values.h"

namespace dravolen::datasets {
namespace {

void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(value, out);
    out += '"';
}

}  // namespace

// Writes into a buffer handed on a piece at a time, so that a caller that
// takes the pieces (a COM string filled as they come) holds no whole copy.
class PacketWriter {
public:
    PacketWriter(const TClientDataSet& ds, const std::function<void(std::string_view)>& piece)
        : ds_(ds), piece_(piece) {}
    void save();

private:
    static constexpr std::size_t kPiece = std::size_t{64} << 10;
    void handOn(bool all) {
        if (out_.empty() || (!all && out_.size() < kPiece)) return;
        piece_(out_);
        out_.clear();
    }
    void writeFields();
    void writeRow(std::uint32_t record, int rowState);

    const TClientDataSet& ds_;
    const std::function<void(std::string_view)>& piece_;
    std::string out_;
};

void PacketWriter::writeFields() {
    std::string& out = out_;
    out += "<FIELDS>";
    for (const FieldDef& f : ds_.fields_) {
        out += "<FIELD";
        appendAttribute(out, "attrname", f.name);
        appendAttribute(out, "fieldtype", fieldTypeName(f.kind));
        if (f.required) out += " required=\"true\"";
        if (f.readOnly) out += " readonly=\"true\"";
        if (f.hidden) out += " hidden=\"true\"";
        if (!f.subtype.empty()) appendAttribute(out, "SUBTYPE", f.subtype);
        if (f.hasDecimals) appendAttribute(out, "DECIMALS", std::to_string(f.decimals));
        if (f.width > 0) appendAttribute(out, "WIDTH", std::to_string(f.width));
        for (const auto& [name, value] : f.otherAttributes) appendAttribute(out, name, value);
        if (f.properties.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const auto& property : f.properties) {
            out += "<PARAM";
            for (const auto& [name, value] : property) appendAttribute(out, name, value);
            out += "/>";
        }
        out += "</FIELD>";
    }
    out += "</FIELDS>";
}

void PacketWriter::writeRow(std::uint32_t record, int rowState) {
    std::string& out = out_;
    out += "<ROW";
    if (rowState) {
        out += " RowState=\"";
        out += std::to_string(rowState);
        out += '"';
    }
    for (std::size_t i = 0; i < ds_.fields_.size(); ++i) {
        const Value value = ds_.recordValue(record, i);
        if (value.isNull()) continue;
        const FieldDef& f = ds_.fields_[i];
        out += ' ';
        out += f.name;
        out += "=\"";
        appendFieldText(f, value, out);
        out += '"';
    }
    out += "/>";
    handOn(false);
}

void PacketWriter::save() {
    using RowStatus = TClientDataSet::RowStatus;
    const auto& rows = ds_.rows_;
    // The declaration and the two blanks after it, as the platform's datasets write them.
    out_ += "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>";
    writeFields();

    // The change log comes before the rows: each change's record number
    // (after every loaded row's, in the order the changes were made), the
    // record it replaces (its row's place among the loaded rows, 0 for an
    // inserted one) and its kind.
    struct Change {
        std::uint32_t row;
        std::uint32_t base;
    };
    std::vector<Change> changed;
    changed.reserve(static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& row) {
        return row.status != RowStatus::Unmodified || row.deleted;
    })));
    std::uint32_t record = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const bool inserted = row.status == RowStatus::Inserted;
        if (!inserted) ++record;
        if (row.status != RowStatus::Unmodified || row.deleted)
            changed.push_back({static_cast<std::uint32_t>(i), inserted ? 0 : record});
    }
    std::stable_sort(changed.begin(), changed.end(),
                     [&](const Change& a, const Change& b) { return rows[a.row].changeOrder < rows[b.row].changeOrder; });
    auto kind = [&](const Change& c) {
        const auto& row = rows[c.row];
        return row.deleted ? 2 : row.status == RowStatus::Inserted ? 4 : 8;
    };

    out_ += "<PARAMS";
    if (!changed.empty()) {
        // The numbers are digits and blanks: nothing in them to escape.
        out_ += " CHANGE_LOG=\"";
        std::uint32_t number = record;
        for (const Change& c : changed) {
            if (number != record) out_ += ' ';
            out_ += std::to_string(++number) + ' ' + std::to_string(c.base) + ' ' + std::to_string(kind(c));
            handOn(false);
        }
        out_ += '"';
    }
    for (const auto& [name, value] : ds_.params_) appendAttribute(out_, name, value);
    out_ += "/></METADATA><ROWDATA>";

    for (const auto& row : rows) {
        if (row.status == RowStatus::Inserted) continue;
        const bool logged = row.status == RowStatus::Modified || row.deleted;
        writeRow(logged ? row.original : row.record, logged ? 1 : 0);
    }
    for (const Change& c : changed) {
        const auto& row = rows[c.row];
        writeRow(row.deleted ? row.original : row.record, kind(c));
    }
    out_ += "</ROWDATA></DATAPACKET>";
    handOn(true);
}

std::string TClientDataSet::SaveToXml() {
    std::string xml;
    SaveToXml([&](std::string_view piece) { xml += piece; });
    return xml;
}

void TClientDataSet::SaveToXml(const std::function<void(std::string_view)>& piece) {
    checkActive();
    checkBrowseMode();
    PacketWriter(*this, piece).save();
}

}  // namespace dravolen::datasets
