// Writing of a client dataset as an XML data packet, its edits kept as the
// change log: the rows as loaded first (the originals of changed rows marked
// RowState 1), then one ROW per change in the order the changes were made.
#include <algorithm>
#include <string>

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

class PacketWriter {
public:
    static std::string save(const TClientDataSet& ds);

private:
    static void writeFields(const TClientDataSet& ds, std::string& out);
    static void writeRow(const TClientDataSet& ds, std::uint32_t record, int rowState, std::string& out);
};

void PacketWriter::writeFields(const TClientDataSet& ds, std::string& out) {
    out += "<FIELDS>";
    for (const FieldDef& f : ds.fields_) {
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

void PacketWriter::writeRow(const TClientDataSet& ds, std::uint32_t record, int rowState, std::string& out) {
    out += "<ROW";
    if (rowState) {
        out += " RowState=\"";
        out += std::to_string(rowState);
        out += '"';
    }
    for (std::size_t i = 0; i < ds.fields_.size(); ++i) {
        const Value value = ds.recordValue(record, i);
        if (value.isNull()) continue;
        const FieldDef& f = ds.fields_[i];
        out += ' ';
        out += f.name;
        out += "=\"";
        appendFieldText(f, value, out);
        out += '"';
    }
    out += "/>";
}

std::string PacketWriter::save(const TClientDataSet& ds) {
    using RowStatus = TClientDataSet::RowStatus;
    std::string out;
    out.reserve(256 + ds.rows_.size() * (16 + 12 * ds.fields_.size()));
    // The declaration and the two blanks after it, as the platform's datasets write them.
    out += "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>";
    writeFields(ds, out);

    std::string rows;
    std::vector<std::size_t> baseRecord(ds.rows_.size(), 0);
    std::vector<std::size_t> changed;
    std::size_t record = 0;
    for (std::size_t i = 0; i < ds.rows_.size(); ++i) {
        const auto& row = ds.rows_[i];
        if (row.status != RowStatus::Unmodified || row.deleted) changed.push_back(i);
        if (row.status == RowStatus::Inserted) continue;
        baseRecord[i] = ++record;
        const bool logged = row.status == RowStatus::Modified || row.deleted;
        writeRow(ds, logged ? row.original : row.record, logged ? 1 : 0, rows);
    }
    std::stable_sort(changed.begin(), changed.end(),
                     [&](std::size_t a, std::size_t b) { return ds.rows_[a].changeOrder < ds.rows_[b].changeOrder; });
    std::string changeLog;
    for (std::size_t i : changed) {
        const auto& row = ds.rows_[i];
        int type = row.deleted ? 2 : row.status == RowStatus::Inserted ? 4 : 8;
        writeRow(ds, row.deleted ? row.original : row.record, type, rows);
        if (!changeLog.empty()) changeLog += ' ';
        changeLog += std::to_string(++record) + ' ' + std::to_string(baseRecord[i]) + ' ' + std::to_string(type);
    }

    out += "<PARAMS";
    if (!changeLog.empty()) appendAttribute(out, "CHANGE_LOG", changeLog);
    for (const auto& [name, value] : ds.params_) appendAttribute(out, name, value);
    out += "/></METADATA><ROWDATA>";
    out += rows;
    out += "</ROWDATA></DATAPACKET>";
    return out;
}

std::string TClientDataSet::SaveToXml() {
    checkActive();
    checkBrowseMode();
    return PacketWriter::save(*this);
}

}  // namespace dravolen::datasets
