// Loading of the XML data packet into a client dataset.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>

#include <pugixml.hpp>

#include "platform/datasets/client_dataset.h"
#include "platform/datasets/field_values.h"
#include "platform/text/codepage.h"

namespace dravolen::datasets {

// Bounds that keep a hostile packet from taking unbounded memory: the text
// itself, and the cells (rows × fields) it may make, which grow with it.
constexpr std::size_t kMaxPacketBytes = 256u << 20;
constexpr std::size_t kCellsPerByte = 16;
constexpr std::size_t kCellsAlways = 1u << 20;

namespace {

[[noreturn]] void invalid(const std::string& what) { throw PacketError("Invalid data packet: " + what); }

// Change types of the change log and of RowState.
constexpr int kRowOriginal = 1;
constexpr int kRowDeleted = 2;
constexpr int kRowInserted = 4;
constexpr int kRowModified = 8;

// A field's values are ROW attributes, so its name must be an XML name.
bool isXmlName(std::string_view s) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return false;
    }
    return true;
}

bool isTrue(const pugi::xml_attribute& a) { return equalsAscii(a.value(), "true"); }

std::int32_t intAttribute(const pugi::xml_attribute& a, const std::string& field) {
    std::int32_t v = 0;
    const char* s = a.value();
    const char* e = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, e, v);
    if (ec != std::errc() || p != e || v < 0) invalid("attribute " + std::string(a.name()) + " of field '" + field + "'");
    return v;
}

// An attribute's name against a field's, without a call per comparison.
inline bool sameName(const std::string& field, const char* name) {
    const std::size_t n = field.size();
    for (std::size_t k = 0; k < n; ++k)
        if (name[k] != field[k]) return false;
    return name[n] == '\0';
}

// The log of one ROW element: which record it follows and how it changed it.
struct LogEntry {
    int original = -1;  // index of the record it replaces, -1 for none
    int type = 0;       // kRowInserted, kRowDeleted, kRowModified (may be combined)
    std::uint32_t order = 0;
    bool isSuccessor = false;
    int successor = -1;
};

void parseChangeLog(std::string_view s, std::vector<LogEntry>& log) {
    std::vector<long long> numbers;
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
            continue;
        }
        long long v;
        auto r = std::from_chars(p, e, v);
        if (r.ec != std::errc()) invalid("CHANGE_LOG");
        numbers.push_back(v);
        p = r.ptr;
    }
    if (numbers.size() % 3) invalid("CHANGE_LOG");
    const long long n = static_cast<long long>(log.size());
    for (std::size_t k = 0; k < numbers.size(); k += 3) {
        long long rec = numbers[k], org = numbers[k + 1], type = numbers[k + 2];
        if (rec < 1 || rec > n || org < 0 || org >= rec || !(type & (kRowDeleted | kRowInserted | kRowModified)))
            invalid("CHANGE_LOG");
        LogEntry& entry = log[rec - 1];
        if (entry.type || entry.isSuccessor) invalid("CHANGE_LOG");
        entry.type = static_cast<int>(type);
        entry.order = static_cast<std::uint32_t>(k / 3 + 1);
        if (org > 0) {
            LogEntry& from = log[org - 1];
            if (from.successor >= 0) invalid("CHANGE_LOG");
            from.successor = static_cast<int>(rec - 1);
            entry.original = static_cast<int>(org - 1);
            entry.isSuccessor = true;
        }
    }
}

// A packet without CHANGE_LOG: each modified row follows its original.
void changeLogFromRowStates(const std::vector<int>& rowStates, std::vector<LogEntry>& log) {
    int lastOriginal = -1;
    for (std::size_t i = 0; i < rowStates.size(); ++i) {
        int state = rowStates[i];
        LogEntry& entry = log[i];
        entry.order = static_cast<std::uint32_t>(i + 1);
        if ((state & kRowModified) && lastOriginal >= 0) {
            entry.type = kRowModified;
            entry.original = lastOriginal;
            entry.isSuccessor = true;
            log[lastOriginal].successor = static_cast<int>(i);
            lastOriginal = -1;
        } else if (state & kRowInserted) {
            entry.type = kRowInserted;
        } else if (state & kRowDeleted) {
            entry.type = kRowDeleted;
        }
        if (state == kRowOriginal) lastOriginal = static_cast<int>(i);
    }
}

// How the parsed text is encoded: the packet's own Windows-1250 where it
// holds no reference (&...;) that the parser would write as UTF-8, else
// all of it converted to UTF-8 first.
enum class Encoding { Cp1250, Utf8 };

std::string cp1250Of(Encoding e, std::string_view s) { return e == Encoding::Cp1250 ? std::string(s) : cp1250FromUtf8(s); }

}  // namespace

class PacketReader {
public:
    static void load(TClientDataSet& ds, std::string_view packet);

private:
    static void readFields(TClientDataSet& ds, const pugi::xml_node& fields, Encoding e);
    static void readParams(TClientDataSet& ds, const pugi::xml_node& params, std::string& changeLog, Encoding e);
};

void PacketReader::readFields(TClientDataSet& ds, const pugi::xml_node& fields, Encoding e) {
    for (pugi::xml_node node : fields.children("FIELD")) {
        FieldDef f;
        std::string type;
        for (pugi::xml_attribute a : node.attributes()) {
            std::string_view n = a.name();
            if (n == "attrname") f.name = cp1250Of(e, a.value());
            else if (n == "fieldtype") type = a.value();
            else if (n == "WIDTH") f.width = intAttribute(a, f.name);
            else if (n == "DECIMALS") f.decimals = intAttribute(a, f.name), f.hasDecimals = true;
            else if (n == "SUBTYPE") f.subtype = cp1250Of(e, a.value());
            else if (n == "required") f.required = isTrue(a);
            else if (n == "readonly") f.readOnly = isTrue(a);
            else if (n == "hidden") f.hidden = isTrue(a);
            else f.otherAttributes.emplace_back(cp1250Of(e, n), cp1250Of(e, a.value()));
        }
        if (f.name.empty()) invalid("FIELD without attrname");
        if (!isXmlName(f.name) || f.name == "RowState")
            invalid("field name '" + f.name + "'");
        if (equalsAscii(type, "nested") || node.child("FIELDS"))
            throw PacketError("Nested dataset field '" + f.name + "' is not supported");
        if (!fieldKindFromName(type, f.kind))
            throw PacketError("Field '" + f.name + "' has an unsupported type '" + cp1250Of(e, type) + "'");
        ds.fields_.push_back(std::move(f));
    }
    ds.indexFields();
    std::vector<std::pair<std::string, std::size_t>> names;
    for (std::size_t i = 0; i < ds.upperNames_.size(); ++i) names.emplace_back(ds.upperNames_[i], i);
    std::sort(names.begin(), names.end());
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i].first == names[i - 1].first)
            throw PacketError("Duplicate field name '" + ds.fields_[names[i].second].name + "'");
}

void PacketReader::readParams(TClientDataSet& ds, const pugi::xml_node& params, std::string& changeLog, Encoding e) {
    for (pugi::xml_attribute a : params.attributes()) {
        if (std::strcmp(a.name(), "CHANGE_LOG") == 0) changeLog = a.value();
        else ds.params_.emplace_back(cp1250Of(e, a.name()), cp1250Of(e, a.value()));
    }
}

void PacketReader::load(TClientDataSet& ds, std::string_view packet) {
    if (packet.find_first_not_of(" \t\r\n") == std::string_view::npos) throw PacketError("Missing data provider or data packet.");
    if (packet.size() > kMaxPacketBytes) throw PacketError("Data packet too large");

    // Parsed in place: the values of string columns stay in this text.
    const bool bom = packet.starts_with("\xEF\xBB\xBF");  // the parser would skip it as UTF-8's
    const Encoding encoding =
        bom || packet.find('&') != std::string_view::npos ? Encoding::Utf8 : Encoding::Cp1250;
    if (encoding == Encoding::Cp1250) ds.text_.assign(packet);
    else utf8FromCp1250(packet, ds.text_);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(ds.text_.data(), ds.text_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        // Both encodings fail alike; the message gives the place in UTF-8.
        if (encoding == Encoding::Cp1250) {
            utf8FromCp1250(packet, ds.text_);
            parsed = doc.load_buffer_inplace(ds.text_.data(), ds.text_.size(), pugi::parse_default, pugi::encoding_utf8);
        }
        invalid(std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
    }

    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "DATAPACKET") != 0) invalid("DATAPACKET expected");
    pugi::xml_node metadata = root.child("METADATA");
    if (!metadata) invalid("METADATA expected");
    readFields(ds, metadata.child("FIELDS"), encoding);
    std::string changeLog;
    readParams(ds, metadata.child("PARAMS"), changeLog, encoding);

    const std::size_t fieldCount = ds.fields_.size();
    std::unordered_map<std::string_view, int> byAttribute;
    std::vector<std::string> attributeNames;  // as the parsed text spells them
    attributeNames.reserve(fieldCount);
    for (const auto& f : ds.fields_)
        attributeNames.push_back(encoding == Encoding::Cp1250 ? f.name : utf8FromCp1250(f.name));
    for (std::size_t i = 0; i < fieldCount; ++i) byAttribute.emplace(attributeNames[i], static_cast<int>(i));
    std::vector<FieldTextParser> parsers;
    parsers.reserve(fieldCount);
    for (const auto& f : ds.fields_) parsers.emplace_back(f);

    pugi::xml_node rowData = root.child("ROWDATA");
    const bool hasChangeLog = changeLog.find_first_not_of(" \t\r\n") != std::string::npos;
    std::vector<int> rowStates;  // read only where no CHANGE_LOG tells the changes, and only once one is set
    std::size_t rowCount = 0;
    for (pugi::xml_node row = rowData.child("ROW"); row; row = row.next_sibling("ROW")) {
        ++rowCount;
        if (hasChangeLog) continue;
        int rowState = 0;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            if (name[0] != 'R' || std::strcmp(name, "RowState") != 0) continue;
            std::string_view v = a.value();
            auto res = std::from_chars(v.data(), v.data() + v.size(), rowState);
            if (res.ec != std::errc() || res.ptr != v.data() + v.size()) invalid("RowState");
            break;
        }
        if (!rowState) continue;
        rowStates.resize(rowCount);
        rowStates.back() = rowState;
    }
    if (fieldCount && rowCount > (kCellsAlways + kCellsPerByte * packet.size()) / fieldCount)
        throw PacketError("Data packet too large");

    std::vector<LogEntry> log(rowCount);
    if (hasChangeLog) {
        parseChangeLog(changeLog, log);
    } else if (!rowStates.empty()) {
        rowStates.resize(rowCount);
        changeLogFromRowStates(rowStates, log);
    } else {
        for (std::size_t i = 0; i < rowCount; ++i) log[i].order = static_cast<std::uint32_t>(i + 1);
    }
    rowStates = std::vector<int>();

    // Every record gets its full values: a changed record starts from the one
    // it replaces, since the platform may leave unchanged values out of it.
    // Each ROW leaves the document once read, so that its memory goes back
    // while the records grow.
    using Cell = TClientDataSet::Cell;
    using CellKind = TClientDataSet::CellKind;
    const char* const textBegin = ds.text_.data();
    const char* const textEnd = textBegin + ds.text_.size();
    std::string utf8;
    for (pugi::xml_node row = rowData.child("ROW"); row;) {
        pugi::xml_node next = row.next_sibling("ROW");
        const std::size_t r = ds.newRecord();
        const std::size_t first = r * fieldCount;
        const bool successor = log[r].isSuccessor;
        if (successor) {
            const std::size_t from = static_cast<std::size_t>(log[r].original) * fieldCount;
            for (std::size_t i = 0; i < fieldCount; ++i) ds.cell(first + i) = ds.cell(from + i);
        }
        std::size_t expected = 0;  // attributes come in field order as a rule, Nulls left out
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            std::size_t index = expected;
            while (index < fieldCount && !sameName(attributeNames[index], name)) ++index;
            if (index == fieldCount) {
                auto it = byAttribute.find(name);
                if (it == byAttribute.end()) continue;  // RowState, or not a column of this packet
                index = static_cast<std::size_t>(it->second);
            }
            expected = index + 1;
            const FieldDef& field = ds.fields_[index];
            const char* value = a.value();
            // A changed record cannot set a value to Null: left out or empty, it is unchanged.
            if (successor && !*value && field.kind != FieldKind::String &&
                field.kind != FieldKind::WideString && field.kind != FieldKind::Blob)
                continue;
            Cell& c = ds.cell(first + index);
            if (field.kind == FieldKind::String) {
                // Windows-1250, kept where it lies in the parsed text.
                c.kind = CellKind::Text;
                c.bits = 0;
                if (value >= textBegin && value < textEnd) {
                    char* text = const_cast<char*>(value);
                    std::size_t size = std::strlen(text);
                    if (encoding == Encoding::Utf8) size = cp1250FromUtf8InPlace(text, size);
                    c.bits = static_cast<std::uint64_t>(text - textBegin) | (static_cast<std::uint64_t>(size) << 32);
                }
                continue;
            }
            std::string_view parsedText = value;
            if (encoding == Encoding::Cp1250 && nextUpperByte(parsedText) != parsedText.size()) {
                utf8FromCp1250(parsedText, utf8);  // the parsers read UTF-8
                parsedText = utf8;
            }
            Value parsedValue;
            if (!parsers[index].parse(parsedText, parsedValue))
                throw PacketError("Invalid value of field '" + field.name + "'");
            c = ds.cellOf(std::move(parsedValue));
        }
        rowData.remove_child(row);
        row = next;
    }
    doc.reset();

    // Rows in packet order, each with the last values of its change chain.
    using Row = TClientDataSet::Row;
    using RowStatus = TClientDataSet::RowStatus;
    std::uint32_t lastOrder = 0;
    ds.rows_.reserve(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) {
        if (log[i].isSuccessor) continue;
        std::size_t last = i;
        bool deleted = log[i].type & kRowDeleted;
        bool modified = false;
        std::uint32_t firstChange = log[i].type ? log[i].order : 0;
        while (log[last].successor >= 0) {
            last = static_cast<std::size_t>(log[last].successor);
            deleted = deleted || (log[last].type & kRowDeleted);
            modified = modified || !(log[last].type & kRowDeleted);
            if (!firstChange) firstChange = log[last].order;
        }
        lastOrder = std::max(lastOrder, firstChange);
        Row row;
        if (log[i].type & kRowInserted) {
            if (deleted) continue;  // inserted and deleted again: nothing remains
            row.status = RowStatus::Inserted;
        } else if (last != i || deleted) {
            row.original = static_cast<std::uint32_t>(i);
            row.status = modified ? RowStatus::Modified : RowStatus::Unmodified;
            row.deleted = deleted;
        }
        // A deleted row keeps the values it was loaded with.
        row.record = static_cast<std::uint32_t>(row.deleted ? i : last);
        row.changeOrder = firstChange;
        ds.rows_.push_back(row);
    }
    ds.nextChange_ = lastOrder + 1;
}

void TClientDataSet::LoadFromXml(std::string_view packet) {
    Close();
    try {
        PacketReader::load(*this, packet);
    } catch (...) {
        Close();
        throw;
    }
    open();
}

}  // namespace dravolen::datasets
