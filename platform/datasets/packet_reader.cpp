// Loading of the XML data packet into a client dataset.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <pugixml.hpp>

#include "platform/datasets/client_dataset.h"
#include "platform/datasets/field_values.h"
#include "platform/text/codepage.h"

namespace dravolen::datasets {

// Bounds that keep a hostile packet from taking unbounded memory: the text
// itself (kMaxPacketBytes), and the cells (rows × fields) it may make,
// which grow with it.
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

// The changes of the rows: from CHANGE_LOG where it has any, else from the
// RowState of each row (none set: no changes). Empties rowStates.
void readChangeLog(std::string_view changeLog, std::vector<int>& rowStates, std::vector<LogEntry>& log) {
    if (!changeLog.empty()) {
        parseChangeLog(changeLog, log);
    } else if (!rowStates.empty()) {
        rowStates.resize(log.size());
        changeLogFromRowStates(rowStates, log);
    } else {
        for (std::size_t i = 0; i < log.size(); ++i) log[i].order = static_cast<std::uint32_t>(i + 1);
    }
    rowStates = std::vector<int>();
}

// How the parsed text is encoded: the packet's own Windows-1250 where it
// holds no reference (&...;) that the parser would write as UTF-8, else
// all of it converted to UTF-8 first.
enum class Encoding { Cp1250, Utf8 };

std::string cp1250Of(Encoding e, std::string_view s) { return e == Encoding::Cp1250 ? std::string(s) : cp1250FromUtf8(s); }

}  // namespace

class PacketReader {
public:
    // Through a document of the whole packet: any text pugixml reads.
    static void load(TClientDataSet& ds, std::string_view packet);
    // The rows scanned straight from the text, a document built only for
    // the metadata; false (the dataset partly loaded) for any packet outside
    // the form datasets write, which load() then reads.
    static bool scan(TClientDataSet& ds, std::string_view packet);
    // The same read from a COM string, converted to Windows-1250 a piece
    // of rows at a time, so that no whole copy of the packet is made.
    static bool scan(TClientDataSet& ds, std::u16string_view packet);

    // Scanned where it can be, else read by the document reader (Auto),
    // or one way only; false where Scan declines.
    template <class Char>
    static bool read(TClientDataSet& ds, std::basic_string_view<Char> packet, PacketReading reading);

private:
    template <class Text>
    static bool scanText(TClientDataSet& ds, Text& packet);
    static void readFields(TClientDataSet& ds, const pugi::xml_node& fields, Encoding e);
    static void readParams(TClientDataSet& ds, const pugi::xml_node& params, std::string& changeLog, Encoding e);
    static void readMetadata(TClientDataSet& ds, const pugi::xml_node& root, std::string& changeLog, Encoding e);
    static void makeRows(TClientDataSet& ds, const std::vector<LogEntry>& log);
    // The rows of a packet without a change log: what makeRows makes of
    // an empty log.
    static void makeUnchangedRows(TClientDataSet& ds, std::size_t rowCount);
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
        for (pugi::xml_node property : node.children("PARAM")) {
            auto& attributes = f.properties.emplace_back();
            for (pugi::xml_attribute a : property.attributes())
                attributes.emplace_back(cp1250Of(e, a.name()), cp1250Of(e, a.value()));
        }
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

void PacketReader::readMetadata(TClientDataSet& ds, const pugi::xml_node& root, std::string& changeLog, Encoding e) {
    if (std::strcmp(root.name(), "DATAPACKET") != 0) invalid("DATAPACKET expected");
    pugi::xml_node metadata = root.child("METADATA");
    if (!metadata) invalid("METADATA expected");
    readFields(ds, metadata.child("FIELDS"), e);
    readParams(ds, metadata.child("PARAMS"), changeLog, e);
}

void PacketReader::load(TClientDataSet& ds, std::string_view packet) {
    if (packet.find_first_not_of(" \t\r\n") == std::string_view::npos) throw PacketError("Missing data provider or data packet.");
    if (packet.size() > kMaxPacketBytes) throw PacketError(kPacketTooLarge);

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
    std::string changeLog;
    readMetadata(ds, root, changeLog, encoding);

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
    // The rows hold ROW elements only: any other element, however deep
    // the elements below it go, is no part of the packet's form.
    for (pugi::xml_node inner = rowData.first_child(); inner; inner = inner.next_sibling())
        if (inner.type() == pugi::node_element && std::strcmp(inner.name(), "ROW") != 0)
            invalid("element '" + cp1250Of(encoding, inner.name()) + "' in ROWDATA");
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
    readChangeLog(hasChangeLog ? changeLog : std::string_view(), rowStates, log);

    // Every record gets its full values: a changed record starts from the one
    // it replaces, since the platform may leave unchanged values out of it.
    // Each ROW leaves the document once read, so that its memory goes back
    // while the records grow.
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
            auto c = ds.cell(first + index);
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
        // An element inside a ROW would be a nested dataset's, which no
        // field of ours declares; refused before the row leaves the
        // document, whose removal walks what lies below it.
        for (pugi::xml_node inner = row.first_child(); inner; inner = inner.next_sibling())
            if (inner.type() == pugi::node_element) invalid("element '" + cp1250Of(encoding, inner.name()) + "' in ROW");
        rowData.remove_child(row);
        row = next;
    }
    doc.reset();

    makeRows(ds, log);
}


void PacketReader::makeRows(TClientDataSet& ds, const std::vector<LogEntry>& log) {
    // Rows in packet order, each with the last values of its change chain.
    using Row = TClientDataSet::Row;
    using RowStatus = TClientDataSet::RowStatus;
    std::uint32_t lastOrder = 0;
    ds.rows_.reserve(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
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

void PacketReader::makeUnchangedRows(TClientDataSet& ds, std::size_t rowCount) {
    ds.rows_.reserve(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) {
        TClientDataSet::Row row;
        row.record = static_cast<std::uint32_t>(i);
        ds.rows_.push_back(row);
    }
    ds.nextChange_ = 1;
}

namespace {

// --- the direct row scanner

constexpr bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes of attribute names: those XML allows that no parser reads otherwise.
struct NameBytes {
    bool start[256] = {};
    bool inner[256] = {};
    constexpr NameBytes() {
        for (int c = 0; c < 256; ++c) {
            start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
            inner[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }
    }
};
constexpr NameBytes kNameBytes;

// Bytes of attribute values, for each of the two quotes: the closing quote,
// a reference, a byte from 0x80 on, and what the scanner leaves to the
// document reader (control characters, whose white space it would
// normalise, and "<").
enum ValueByte : unsigned char { kPlain, kClose, kReference, kUpper, kDecline };
struct ValueBytes {
    unsigned char of[2][256] = {};
    constexpr ValueBytes() {
        for (int q = 0; q < 2; ++q)
            for (int c = 0; c < 256; ++c) {
                unsigned char k = kPlain;
                if (c < 0x20 || c == '<') k = kDecline;
                else if (c == '&') k = kReference;
                else if (c >= 0x80) k = kUpper;
                else if (c == (q ? '\'' : '"')) k = kClose;
                of[q][c] = k;
            }
    }
};
constexpr ValueBytes kValueBytes;

// The reference at p ("&..."): one of the five named ones or a numeric
// one of a character other than NUL; p moves past its ";". False for any
// other form.
bool readReference(const char*& p, const char* end, char32_t& cp) {
    std::string_view rest(p, static_cast<std::size_t>(end - p));
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [name, c] : kNamed)
        if (rest.starts_with(name)) {
            cp = static_cast<unsigned char>(c);
            p += name.size();
            return true;
        }
    if (!rest.starts_with("&#")) return false;
    const bool hex = rest.size() > 2 && rest[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    std::uint32_t v = 0;
    std::size_t digits = 0;
    for (; i < rest.size() && digits <= 8; ++i, ++digits) {
        char c = rest[i];
        if (c >= '0' && c <= '9') v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') v = v * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') v = v * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
        else break;
    }
    if (!digits || digits > 8 || i >= rest.size() || rest[i] != ';') return false;
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    p += i + 1;
    return true;
}

// A value with references as Windows-1250, written over itself (it only
// shrinks); as the document reader's UTF-8 turned back, a character the
// code page lacks is "?". Gives the length, or false for a reference the
// scanner does not read.
bool decodeCp1250InPlace(char* b, const char* e, std::size_t& size) {
    char* o = b;
    const char* p = b;
    while (p < e) {
        if (*p != '&') {
            *o++ = *p++;
            continue;
        }
        char32_t cp;
        if (!readReference(p, e, cp)) return false;
        if (cp < 0x80) *o++ = static_cast<char>(cp);
        else {
            unsigned char c = cp1250OfCodePoint(cp);
            *o++ = c ? static_cast<char>(c) : '?';
        }
    }
    size = static_cast<std::size_t>(o - b);
    return true;
}

void appendUtf8(char32_t cp, std::string& out) {
    std::u16string unit;
    if (cp < 0x10000) {
        unit += static_cast<char16_t>(cp);
    } else {
        unit += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        unit += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    out += text::utf16ToUtf8(unit);
}

// A Windows-1250 value with references as the UTF-8 the document reader gives.
bool decodeUtf8(const char* b, const char* e, std::string& out, std::string& piece) {
    out.clear();
    const char* p = b;
    while (p < e) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(e - p)));
        const char* stop = amp ? amp : e;
        utf8FromCp1250(std::string_view(p, static_cast<std::size_t>(stop - p)), piece);
        out += piece;
        p = stop;
        if (!amp) break;
        char32_t cp;
        if (!readReference(p, e, cp)) return false;
        appendUtf8(cp, out);
    }
    return true;
}

// Past the bytes of a value that need no look: stops at either quote, "&",
// "<" or a control character (and, byte by byte, near the end); the
// caller reads the byte it stops at. The high bits of the bytes passed are
// added to upper.
#if defined(__SSE2__)
// Sixteen bytes at a time.
inline const char* skipPlain(const char* p, const char* end, std::uint64_t& upper) {
    const __m128i quote = _mm_set1_epi8('"'), apostrophe = _mm_set1_epi8('\''), ampersand = _mm_set1_epi8('&'),
                  less = _mm_set1_epi8('<'), control = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, apostrophe)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, ampersand), _mm_cmpeq_epi8(x, less)),
                         _mm_cmpeq_epi8(_mm_min_epu8(x, control), x)));
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(stops));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(x));
        if (stop) {
            upper |= high & ((stop & (~stop + 1)) - 1);  // the bytes before the stop
            return p + std::countr_zero(stop);
        }
        upper |= high;
        p += 16;
    }
    return p;
}
#else
// Eight bytes at a time; it also stops at "#", which the caller passes.
inline const char* skipPlain(const char* p, const char* end, std::uint64_t& upper) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    auto has = [](std::uint64_t x, unsigned char c) {
        std::uint64_t y = x ^ (kOnes * c);
        return (y - kOnes) & ~y & kHigh;
    };
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        // '"', '#', '&' and '\'' are the bytes that read as '\'' with bits 0 and 2 set.
        std::uint64_t stop = ((x - kOnes * 0x20) & ~x & kHigh) | has(x | (kOnes * 0x05), '\'') | has(x, '<');
        if (stop) {
            upper |= x & ((stop & (~stop + 1)) - 1) & kHigh;  // the bytes before the stop
            return p + (std::countr_zero(stop) >> 3);
        }
        upper |= x & kHigh;
        p += 8;
    }
    return p;
}
#endif

// A field's attribute as a ROW spells it as a rule: a blank, the name, "="
// and '"'; where that fits in 32 bytes, compared sixteen at a time.
struct AttributeStart {
    alignas(16) char bytes[32] = {};
    std::size_t size = 0;  // 0 for a name too long
    unsigned masks[2] = {};
    explicit AttributeStart(const std::string& name) {
        if (name.size() + 3 > sizeof bytes) return;
        bytes[0] = ' ';
        std::memcpy(bytes + 1, name.data(), name.size());
        bytes[name.size() + 1] = '=';
        bytes[name.size() + 2] = '"';
        size = name.size() + 3;
        masks[0] = size >= 16 ? 0xFFFFu : (1u << size) - 1;
        masks[1] = size <= 16 ? 0u : (1u << (size - 16)) - 1;
    }
};

// Whether the attribute starts at p.
inline bool attributeAt(const char* p, const char* end, const AttributeStart& a) {
    if (!a.size) return false;
#if defined(__SSE2__)
    if (end - p >= 32) {
        auto equal = [](const char* x, const char* y) {
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), _mm_load_si128(reinterpret_cast<const __m128i*>(y)))));
        };
        if ((equal(p, a.bytes) & a.masks[0]) != a.masks[0]) return false;
        return !a.masks[1] || (equal(p + 16, a.bytes + 16) & a.masks[1]) == a.masks[1];
    }
#endif
    return static_cast<std::size_t>(end - p) >= a.size && sameBytes(p, a.bytes, a.size);
}

bool startsWith(const char* p, const char* end, std::string_view s) {
    return static_cast<std::size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

}  // namespace

namespace {

// Whether the text ends in "</ROWDATA>" and "</DATAPACKET>" (blanks around
// them), the rows starting at rowsFrom before them.
template <class Char>
bool endsAsPacketText(std::basic_string_view<Char> tail, std::size_t rowsFrom) {
    auto trim = [&] {
        while (!tail.empty() && tail.back() < 0x80 && isSpace(static_cast<unsigned char>(tail.back()))) tail.remove_suffix(1);
    };
    auto endsWith = [&](std::string_view ascii) {
        if (tail.size() < ascii.size()) return false;
        for (std::size_t k = 0; k < ascii.size(); ++k)
            if (tail[tail.size() - ascii.size() + k] != static_cast<Char>(ascii[k])) return false;
        return true;
    };
    trim();
    if (!endsWith("</DATAPACKET>")) return false;
    tail.remove_suffix(13);
    trim();
    return endsWith("</ROWDATA>") && tail.size() - 10 >= rowsFrom;
}

// The packet as the scanner reads it: its length in Windows-1250, the
// ASCII marks it looks for, its head (the text before the rows) in
// Windows-1250, and its rows handed over in pieces, each ending right
// before a "<" and followed by one ("<" opens every tag and stands in no
// value), so that a piece always holds whole rows.
class Cp1250Text {
public:
    explicit Cp1250Text(std::string_view text) : text_(text) {}
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    bool blank() const { return text_.find_first_not_of(" \t\r\n") == std::string_view::npos; }
    std::size_t find(std::string_view ascii, std::size_t from = 0) const { return text_.find(ascii, from); }
    bool has(char ascii, std::size_t from) const { return text_.find(ascii, from) != std::string_view::npos; }
    std::string_view head(std::size_t n, std::string&) const { return text_.substr(0, n); }
    bool endsAsPacket(std::size_t rowsFrom) const { return endsAsPacketText(text_, rowsFrom); }
    // The rows from `from` in one piece: the "<" of "</ROWDATA>" stops reads.
    bool piece(std::size_t& from, std::string_view& out, bool& last) {
        out = text_.substr(from);
        from = text_.size();
        last = true;
        return true;
    }

private:
    std::string_view text_;
};

class Utf16Text {
public:
    explicit Utf16Text(std::u16string_view text) : text_(text) {
        // A pair of surrogates is one character of the code page's text.
        std::size_t pairs = 0;
        for (std::size_t i = 0; i + 1 < text_.size(); ++i)
            if (text_[i] >= 0xD800 && text_[i] <= 0xDBFF && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF)
                ++pairs, ++i;
        size_ = text_.size() - pairs;
    }
    std::size_t size() const { return size_; }
    bool blank() const {
        for (char16_t c : text_)
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
        return true;
    }
    std::size_t find(std::string_view ascii, std::size_t from = 0) const {
        const std::u16string wide(ascii.begin(), ascii.end());
        const std::size_t at = text_.find(wide, from);
        return at;
    }
    bool has(char ascii, std::size_t from) const { return text_.find(static_cast<char16_t>(ascii), from) != std::u16string_view::npos; }
    std::string_view head(std::size_t n, std::string& out) const {
        out.clear();
        text::utf16ToCp1250(text_.substr(0, n), out);
        return out;
    }
    bool endsAsPacket(std::size_t rowsFrom) const { return endsAsPacketText(text_, rowsFrom); }
    bool piece(std::size_t& from, std::string_view& out, bool& last) {
        constexpr std::size_t kPiece = std::size_t{1} << 20;
        std::size_t to = text_.size();
        if (text_.size() - from > kPiece) {
            const std::size_t less = text_.find(u'<', from + kPiece);
            if (less != std::u16string_view::npos) to = less;
        }
        last = to == text_.size();
        buffer_.clear();
        text::utf16ToCp1250(text_.substr(from, to - from), buffer_);
        from = to;
        // The "<" that follows the piece, which stops every read as the
        // text's own does.
        if (!last) buffer_ += '<';
        out = std::string_view(buffer_.data(), buffer_.size() - (last ? 0 : 1));
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t size_ = 0;
    std::string buffer_;
};

}  // namespace

bool PacketReader::scan(TClientDataSet& ds, std::string_view packet) {
    Cp1250Text text(packet);
    return scanText(ds, text);
}

bool PacketReader::scan(TClientDataSet& ds, std::u16string_view packet) {
    Utf16Text text(packet);
    return scanText(ds, text);
}

template <class Text>
bool PacketReader::scanText(TClientDataSet& ds, Text& packet) {
    if (packet.blank() || packet.size() > kMaxPacketBytes) return false;

    // The metadata: the text up to the rows, closed as if no row followed.
    // It parses only where "<ROWDATA>" opens the root's first ROWDATA
    // element, not inside a comment, a section or a value.
    constexpr std::string_view kRowData = "<ROWDATA>";
    const std::size_t rowDataAt = packet.find(kRowData);
    if (rowDataAt == std::string_view::npos) return false;
    std::string headCopy;
    const std::string_view head = packet.head(rowDataAt, headCopy);
    const bool bom = head.starts_with("\xEF\xBB\xBF");
    if (head.find("<!DOCTYPE") != std::string_view::npos) return false;
    // Encoded as the document reader would encode the whole packet; a head
    // of ASCII without references reads alike in both, so that the rows
    // need no search then.
    const bool asciiHead = nextUpperByte(head) == head.size();
    const Encoding encoding = bom || head.find('&') != std::string_view::npos ||
                                      (!asciiHead && packet.has('&', rowDataAt))
                                  ? Encoding::Utf8
                                  : Encoding::Cp1250;
    std::string headText;
    if (encoding == Encoding::Cp1250) headText.assign(head);
    else utf8FromCp1250(head, headText);
    const std::size_t rowDataInHead = headText.size();
    headText += "<ROWDATA/></DATAPACKET>";
    std::string changeLog;
    {
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(headText.data(), headText.size(), pugi::parse_default, pugi::encoding_utf8))
            return false;
        pugi::xml_node root = doc.document_element();
        if (std::strcmp(root.name(), "DATAPACKET") != 0) return false;
        if (root.child("ROWDATA").name() != headText.data() + rowDataInHead + 1) return false;
        readMetadata(ds, root, changeLog, encoding);
    }
    headText = std::string();
    const bool hasChangeLog = changeLog.find_first_not_of(" \t\r\n") != std::string::npos;

    const std::size_t fieldCount = ds.fields_.size();
    std::unordered_map<std::string_view, std::size_t> byName;
    for (std::size_t i = 0; i < fieldCount; ++i) byName.emplace(ds.fields_[i].name, i);
    std::vector<FieldTextParser> parsers;
    parsers.reserve(fieldCount);
    for (const auto& f : ds.fields_) parsers.emplace_back(f);
    std::vector<AttributeStart> attributeStarts;
    attributeStarts.reserve(fieldCount);
    for (const auto& f : ds.fields_) attributeStarts.emplace_back(f.name);
    std::vector<std::size_t> seenInRow(fieldCount, std::size_t(-1));  // a field given twice in a row
    // A date column often repeats its value row after row: the last date
    // text of the packet read for a field, with what it gave, spares
    // reading it again.
    struct LastScalar {
        std::string text;
        Scalar scalar;
        bool read = false;
    };
    std::vector<LastScalar> lastScalars(fieldCount);
    const std::size_t maxRows =
        fieldCount ? (kCellsAlways + kCellsPerByte * packet.size()) / fieldCount : std::size_t(-1);

    // The rows are read from the caller's text, a piece at a time. The
    // packet must end in "</ROWDATA>" and "</DATAPACKET>" (blanks around
    // them); the "<" that follows each piece, in the last one the "<" that
    // opens the last "</ROWDATA>", stops every read of a row, so that none
    // reaches the end of the piece.
    const std::size_t rowsFrom = rowDataAt + kRowData.size();
    if (!packet.endsAsPacket(rowsFrom)) return false;
    // Text cells point into text_, which holds the values of string columns
    // only, one after another.
    ds.text_.clear();
    ds.text_.reserve(packet.size() > rowDataAt ? packet.size() - rowDataAt : 0);
    using CellKind = TClientDataSet::CellKind;
    std::vector<int> rowStates;
    std::size_t rowCount = 0;
    std::string utf8, piece;
    std::size_t next = rowsFrom;
    std::string_view rows;
    bool lastPiece = false;
    const char* p = nullptr;
    const char* end = nullptr;
    for (;;) {
        while (p < end && isSpace(static_cast<unsigned char>(*p))) ++p;
        if (p == end && !lastPiece) {
            // The next piece: all of this one read, rows that follow in it.
            packet.piece(next, rows, lastPiece);
            p = rows.data();
            end = p + rows.size();
            continue;
        }
        if (!startsWith(p, end, "<ROW") || p + 4 >= end || (!isSpace(static_cast<unsigned char>(p[4])) && p[4] != '/'))
            break;
        p += 4;
        if (++rowCount > maxRows) return false;
        const std::size_t r = ds.newRecord();
        const std::size_t first = r * fieldCount;
        bool rowStateRead = hasChangeLog;
        std::size_t expected = 0;  // attributes come in field order as a rule, Nulls left out
        for (;;) {
            // As a rule the next field's attribute follows; else the name is
            // read byte by byte.
            std::size_t index = fieldCount;
            std::string_view attribute;
            const unsigned char* classes = kValueBytes.of[0];
            if (expected < fieldCount && attributeAt(p, end, attributeStarts[expected])) {
                index = expected;
                p += attributeStarts[expected].size;
            } else {
                const char* const before = p;
                while (p < end && isSpace(static_cast<unsigned char>(*p))) ++p;
                if (p < end && *p == '/') break;
                // A blank before each attribute, a name byte to start it.
                if (p == before || p == end || !kNameBytes.start[static_cast<unsigned char>(*p)]) return false;
                const char* const name = p;
                while (kNameBytes.inner[static_cast<unsigned char>(*p)]) ++p;  // the "<" of the last "</ROWDATA>" stops it
                attribute = std::string_view(name, static_cast<std::size_t>(p - name));
                if (p + 1 >= end || *p != '=' || (p[1] != '"' && p[1] != '\'')) return false;
                classes = kValueBytes.of[p[1] == '\''];
                p += 2;
            }
            const char* const value = p;
            bool references = false;
            std::uint64_t upper = 0;
            for (;;) {
                p = skipPlain(p, end, upper);
                unsigned char k = classes[static_cast<unsigned char>(*p)];
                if (k == kClose) break;
                if (k == kReference) references = true;
                else if (k == kUpper) upper = 1;
                else if (k != kPlain) return false;  // also the "<" that ends the rows
                ++p;
            }
            const char* const valueEnd = p++;

            if (index == fieldCount) {
                index = expected;
                while (index < fieldCount && ds.fields_[index].name != attribute) ++index;
            }
            if (index == fieldCount) {
                auto it = byName.find(attribute);
                if (it == byName.end()) {
                    // RowState, or not a column of this packet
                    if (rowStateRead || attribute != "RowState") continue;
                    rowStateRead = true;
                    std::string_view v(value, static_cast<std::size_t>(valueEnd - value));
                    if (references) {
                        if (!decodeUtf8(value, valueEnd, utf8, piece)) return false;
                        v = utf8;
                    }
                    int rowState = 0;
                    auto res = std::from_chars(v.data(), v.data() + v.size(), rowState);
                    if (res.ec != std::errc() || res.ptr != v.data() + v.size()) return false;
                    if (rowState) {
                        rowStates.resize(rowCount);
                        rowStates.back() = rowState;
                    }
                    continue;
                }
                index = it->second;
            }
            expected = index + 1;
            if (seenInRow[index] == r) return false;
            seenInRow[index] = r;
            const FieldDef& field = ds.fields_[index];
            auto c = ds.cell(first + index);
            if (field.kind == FieldKind::String) {
                std::size_t size = static_cast<std::size_t>(valueEnd - value);
                const std::size_t at = ds.text_.size();
                ds.text_.append(value, size);
                if (references) {
                    char* const copy = ds.text_.data() + at;
                    if (!decodeCp1250InPlace(copy, copy + size, size)) return false;
                    ds.text_.resize(at + size);
                }
                c.kind = CellKind::Text;
                c.bits = static_cast<std::uint64_t>(at) | (static_cast<std::uint64_t>(size) << 32);
                continue;
            }
            std::string_view v(value, static_cast<std::size_t>(valueEnd - value));
            if (references) {
                if (!decodeUtf8(value, valueEnd, utf8, piece)) return false;
                v = utf8;
            } else if (upper) {
                utf8FromCp1250(v, utf8);
                v = utf8;
            }
            Scalar scalar;
            LastScalar& last = lastScalars[index];
            if (last.read && last.text.size() == v.size() && sameBytes(last.text.data(), v.data(), v.size())) {
                scalar = last.scalar;
            } else {
                if (!parsers[index].parseScalar(v, scalar)) return false;
                if (scalar.kind == ScalarKind::Date && !references && !upper) {
                    last.text.assign(v);
                    last.scalar = scalar;
                    last.read = true;
                }
            }
            switch (scalar.kind) {
                case ScalarKind::Other: {
                    Value parsed;
                    if (!parsers[index].parse(v, parsed)) return false;
                    c = ds.cellOf(std::move(parsed));
                    continue;
                }
                case ScalarKind::Null: c.kind = CellKind::Null; break;
                case ScalarKind::Bool: c.kind = CellKind::Bool; break;
                case ScalarKind::Int: c.kind = CellKind::Int; break;
                case ScalarKind::Double: c.kind = CellKind::Double; break;
                case ScalarKind::Currency: c.kind = CellKind::Currency; break;
                case ScalarKind::Date: c.kind = CellKind::Date; break;
            }
            c.bits = scalar.bits;
        }
        if (!startsWith(p, end, "/>")) return false;
        p += 2;
    }
    if (!lastPiece || !startsWith(p, end, "</ROWDATA>")) return false;
    p += 10;
    while (p < end && isSpace(static_cast<unsigned char>(*p))) ++p;
    if (!startsWith(p, end, "</DATAPACKET>")) return false;
    p += 13;
    while (p < end && isSpace(static_cast<unsigned char>(*p))) ++p;
    if (p != end) return false;

    if (!hasChangeLog && rowStates.empty()) {
        // No change log: each row is its record as loaded, and no log of
        // the row count is made beside the rows (a packet at the bound has
        // millions).
        makeUnchangedRows(ds, rowCount);
        return true;
    }
    std::vector<LogEntry> log(rowCount);
    readChangeLog(hasChangeLog ? changeLog : std::string_view(), rowStates, log);
    // A changed record starts from the one it replaces: what it leaves out
    // or leaves empty (a Null cell here) is unchanged.
    for (std::size_t r = 0; r < rowCount; ++r) {
        if (!log[r].isSuccessor) continue;
        const std::size_t first = r * fieldCount;
        const std::size_t from = static_cast<std::size_t>(log[r].original) * fieldCount;
        for (std::size_t i = 0; i < fieldCount; ++i)
            if (ds.cell(first + i).kind == CellKind::Null) ds.cell(first + i) = ds.cell(from + i);
    }
    makeRows(ds, log);
    return true;
}

template <class Char>
bool PacketReader::read(TClientDataSet& ds, std::basic_string_view<Char> packet, PacketReading reading) {
    ds.Close();
    try {
        bool scanned = false;
        if (reading != PacketReading::Document) {
            try {
                scanned = scan(ds, packet);
            } catch (const PacketError&) {
                scanned = false;  // the document reader gives the error
            }
            if (!scanned) {
                ds.Close();
                if (reading == PacketReading::Scan) return false;
            }
        }
        if (!scanned) {
            // Any other form of a COM string is read whole by the document reader.
            if constexpr (std::is_same_v<Char, char16_t>) load(ds, text::utf16ToCp1250(packet));
            else load(ds, packet);
        }
    } catch (...) {
        ds.Close();
        throw;
    }
    ds.open();
    return true;
}

bool TClientDataSet::LoadFromXml(std::string_view packet, PacketReading reading) {
    return PacketReader::read(*this, packet, reading);
}

void TClientDataSet::LoadFromXml(std::u16string_view packet) { PacketReader::read(*this, packet, PacketReading::Auto); }

}  // namespace dravolen::datasets
