/*
 * Keeps a journal of calls in memory until a transaction can carry it, and turns typed values into
 * text and back. Callers working on one file share one PendingJournal, obtained through of();
 * records go in with add, and writeInto moves them into the transaction open on a handle, or flush
 * opens one for them. A caller of writeInto must hand the returned records to giveBack if its
 * commit fails, or they are lost.
 */
#include "accountingdb/journal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/text/codepage.h"
#include "platform/text/currency.h"

namespace dravolen::accountingdb {
namespace {

// Seventeen significant digits are enough for strtod to give back the identical double.
std::string realText(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// A match anywhere in the name counts, without regard to case: "NoweHaslo" and "userPwd" are both
// secret.
bool isSecretName(const std::string& name) {
    std::string upper = text::upperAscii(name);
    return upper.find("HASLO") != std::string::npos || upper.find("PASSWORD") != std::string::npos ||
           upper.find("PWD") != std::string::npos;
}

}  // namespace


std::pair<std::string, Value> encodeValue(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Null: return {"Null", Value()};
        case ValueKind::Bool: return {"Bool", Value(v.asBool() ? "1" : "0")};
        case ValueKind::Int: return {"Int", Value(std::to_string(v.asInt()))};
        case ValueKind::Double: return {"Double", Value(realText(v.asDouble()))};
        case ValueKind::Currency: return {"Currency", Value(text::formatPlain(v.asCurrency()))};
        case ValueKind::Date: return {"Date", Value(realText(v.asDate().days))};
        case ValueKind::String: return {"String", v};
        case ValueKind::WString: return {"WString", v};
        case ValueKind::Bytes: {
            std::string hex;
            static const char* digits = "0123456789abcdef";
            for (auto b : v.asBytes()) {
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
            return {"Bytes", Value(hex)};
        }
    }
    return {"Null", Value()};
}

Value decodeValue(const std::string& kind, const Stmt& row, int col) {
    if (kind == "Null" || row.isNull(col)) return Value();
    std::string t = row.textUtf8(col);
    if (kind == "Bool") return Value(t == "1");
    if (kind == "Int") return Value(static_cast<std::int64_t>(std::strtoll(t.c_str(), nullptr, 10)));
    if (kind == "Double") return Value(std::strtod(t.c_str(), nullptr));
    if (kind == "Date") return Value(DateTime{std::strtod(t.c_str(), nullptr)});
    if (kind == "Currency") {
        Currency c;
        text::parseCurrency(t, c);
        return Value(c);
    }
    if (kind == "WString") return Value(text::utf8ToUtf16(t));
    if (kind == "Bytes") {
        Bytes b;
        for (size_t i = 0; i + 1 < t.size(); i += 2)
            b.push_back(static_cast<std::uint8_t>(std::strtoul(t.substr(i, 2).c_str(), nullptr, 16)));
        return Value(b);
    }
    // "String" ends up here, and so does a kind that no test above knows.
    return Value(text::utf8ToCp1250(t));
}

// The map holds weak pointers, so a list lives as long as some caller holds it; once the last one
// lets go, the next call starts an empty list.
std::shared_ptr<PendingJournal> PendingJournal::of(const std::string& databaseFile) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<PendingJournal>> lists;
    std::error_code ignored;
    // Different spellings of one path, such as one through a symbolic link, get the same key.
    std::string key = std::filesystem::weakly_canonical(databaseFile, ignored).string();
    if (key.empty()) key = databaseFile;
    std::lock_guard lock(mutex);
    auto& slot = lists[key];
    auto list = slot.lock();
    if (!list) {
        list = std::make_shared<PendingJournal>();
        slot = list;
    }
    return list;
}

void PendingJournal::add(JournalRecord record) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

int PendingJournal::count(std::string_view op) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& r : records_)
        if (text::equalsNoCase(r.op, op)) ++n;
    return n;
}

std::vector<JournalRecord> PendingJournal::writeInto(Db& db) {
    std::vector<JournalRecord> taken;
    {
        // The swap keeps the lock short: other threads can add records while these are written,
        // and those go into the now empty list.
        std::lock_guard lock(mutex_);
        taken.swap(records_);
    }
    try {
        for (const auto& r : taken) writeJournal(db, r);
    } catch (...) {
        giveBack(std::move(taken));
        throw;
    }
    return taken;
}

void PendingJournal::giveBack(std::vector<JournalRecord> records) {
    if (records.empty()) return;
    std::lock_guard lock(mutex_);
    // The taken records are older, so they go first: A and B given back while C waits yields A, B,
    // C.
    records.insert(records.end(), std::make_move_iterator(records_.begin()), std::make_move_iterator(records_.end()));
    records_ = std::move(records);
}

void PendingJournal::flush(Db& db) {
    {
        std::lock_guard lock(mutex_);
        if (records_.empty()) return;
    }
    db.exec("BEGIN IMMEDIATE");
    std::vector<JournalRecord> taken;
    try {
        taken = writeInto(db);
        db.exec("COMMIT");
    } catch (...) {
        // SQLite ends the transaction itself on some errors, and a ROLLBACK without one would
        // raise a second error. If writeInto failed, it has already put the records back and taken
        // is empty; after a failed COMMIT, taken still holds them.
        if (db.inTransaction()) db.exec("ROLLBACK");
        giveBack(std::move(taken));
        throw;
    }
}

void PendingJournal::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void writeJournal(Db& db, const JournalRecord& r) {
    Stmt head(db, "INSERT INTO test_journal (kind, name, op, application) VALUES (?, ?, ?, ?)");
    head.bind(1, Value(r.kind)).bind(2, Value(r.name)).bind(3, Value(r.op)).bind(4, Value(r.application));
    head.run();
    // Read before the parameter inserts, which can change the connection's last row id.
    std::int64_t seq = db.lastInsertId();
    Stmt param(db, "INSERT INTO test_journal_params (seq, position, name, kind, value) VALUES (?, ?, ?, ?, ?)");
    for (size_t i = 0; i < r.params.size(); ++i) {
        const auto& [name, value] = r.params[i];
        auto [kind, stored] = encodeValue(value);
        // A null secret stays visible as Null; any other is stored as the string "***", whatever
        // its kind was.
        if (isSecretName(name) && !value.isNull()) {
            kind = "String";
            stored = Value("***");
        }
        param.reset();
        param.bind(1, Value(seq)).bind(2, Value(static_cast<std::int64_t>(i))).bind(3, Value(name));
        param.bind(4, Value(kind)).bind(5, stored);
        param.run();
    }
}

}  // namespace dravolen::accountingdb
