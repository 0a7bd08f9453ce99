/*
 * Reads the journal of a test database and plants rows that make chosen procedure calls or commits
 * fail, crash, stop or answer with prepared data. Whether the file is a test database is settled
 * once, at construction, and decides what the rest may do. Journal and injection methods first go
 * through flushJournal, which refuses production and writes out pending records; query and exec
 * work on either kind and flush only on a test database. All of them share one connection.
 */
#include "accountingdb/test_control.h"

#include <cctype>
#include <stdexcept>

#include "accountingdb/create_database.h"
#include "accountingdb/journal.h"
#include "accountingdb/schema.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {

bool JournalEntry::hasParam(std::string_view name) const {
    for (const auto& p : params)
        if (text::equalsNoCase(p.first, name)) return true;
    return false;
}

// The reference points into this entry's own params, so it must not outlive the entry or a change
// to that list. With duplicate names the first match wins.
const Value& JournalEntry::param(std::string_view name) const {
    for (const auto& p : params)
        if (text::equalsNoCase(p.first, name)) return p.second;
    throw std::out_of_range("The journal entry " + std::to_string(seq) + " has no parameter " + std::string(name));
}

std::string TestControl::createTestDatabase(const std::string& dataFolder, std::string_view name, bool demo,
                                            std::string_view techLogin, std::string_view techPassword) {
    return createDatabase(dataFolder, name, demo, techLogin, techPassword, DatabaseKind::Test);
}

TestControl::TestControl(const std::string& databaseFile) : db_(databaseFile, false) {
    db_.setTimeout(30);
    // A file without a schema version fails the first test, so its kind is not asked for.
    test_ = schemaVersion(db_) > 0 && databaseKind(db_) == DatabaseKind::Test;
    // Stays null on a production database, so every use of pending_ must be preceded by a check of
    // test_.
    if (test_) pending_ = PendingJournal::of(databaseFile);
}

void TestControl::flushJournal() {
    if (!test_)
        throw std::logic_error("The database " + db_.path() +
                               " is a production database: it has no journal, failures or forced answers");
    pending_->flush(db_);
}

std::vector<JournalEntry> TestControl::journal() {
    flushJournal();
    std::vector<JournalEntry> out;
    Stmt head(db_, "SELECT seq, kind, name, op, application FROM test_journal ORDER BY seq");
    while (head.step())
        out.push_back({head.integer(0), head.text(1), head.text(2), head.text(3), head.text(4), {}});
    Stmt params(db_, "SELECT name, kind, value FROM test_journal_params WHERE seq = ? ORDER BY position");
    for (auto& e : out) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, and
        // this one is reused for each entry.
        params.reset();
        params.bind(1, Value(e.seq));
        while (params.step()) e.params.emplace_back(params.text(0), decodeValue(params.text(1), params, 2));
    }
    return out;
}

std::vector<JournalEntry> TestControl::calls(std::string_view procedure) {
    std::vector<JournalEntry> out;
    // journal() returns a fresh vector that lives until the loop ends, so its entries can be moved
    // out.
    for (auto& e : journal())
        if (e.kind == "call" && text::equalsNoCase(e.name, procedure)) out.push_back(std::move(e));
    return out;
}

void TestControl::injectFailure(std::string_view procedure, int nth, std::string_view message) {
    // Needed although exec flushes too: exec accepts a production database, while this call throws
    // on one.
    flushJournal();
    exec("INSERT INTO test_faults (op, nth, message) VALUES (?, ?, ?)",
         {Value(std::string(procedure)), Value(nth), Value(std::string(message))});
}

// Commits share the faults table with procedures, under the op name COMMIT.
void TestControl::injectCommitFailure(int nth, std::string_view message) { injectFailure("COMMIT", nth, message); }

void TestControl::injectCrash(std::string_view procedure, int nth) {
    flushJournal();
    exec("INSERT INTO test_crashes (op, nth, action) VALUES (?, ?, 'exit')",
         {Value(std::string(procedure)), Value(nth)});
}

void TestControl::injectStop(std::string_view procedure, int nth) {
    flushJournal();
    // Same table as injectCrash; only the action column tells a stop from an exit.
    exec("INSERT INTO test_crashes (op, nth, action) VALUES (?, ?, 'stop')",
         {Value(std::string(procedure)), Value(nth)});
}

void TestControl::forceAnswer(std::string_view procedure, int nth, const ForcedAnswer& answer) {
    flushJournal();
    // The answer spans four tables, so one transaction keeps a half-written answer from being seen
    // or left behind.
    db_.exec("BEGIN IMMEDIATE");
    try {
        // has_rows keeps an answer with an empty row set apart from one with no row set, as
        // neither has cells.
        exec("INSERT INTO test_forced_answers (op, nth, return_value, has_rows) VALUES (?, ?, ?, ?)",
             {Value(std::string(procedure)), Value(nth), Value(answer.returnValue), Value(answer.rows.has_value())});
        // Taken before the inserts below, which would change the last insert id.
        Value id(db_.lastInsertId());
        for (const auto& [name, value] : answer.outputs) {
            auto [kind, stored] = encodeValue(value);
            exec("INSERT INTO test_forced_outputs (answer_id, name, kind, value) VALUES (?, ?, ?, ?)",
                 {id, Value(name), Value(kind), stored});
        }
        if (answer.rows) {
            const ado::RowSet& rows = *answer.rows;
            for (size_t i = 0; i < rows.fields.size(); ++i)
                exec("INSERT INTO test_forced_fields (answer_id, position, name, type, size) VALUES (?, ?, ?, ?, ?)",
                     {id, Value(static_cast<int>(i)), Value(rows.fields[i].name),
                      Value(static_cast<int>(rows.fields[i].type)), Value(rows.fields[i].size)});
            // Rows and positions count from 0: two rows of three fields give six cells, from (0,
            // 0) to (1, 2).
            for (size_t r = 0; r < rows.rows.size(); ++r)
                for (size_t c = 0; c < rows.rows[r].size(); ++c) {
                    auto [kind, stored] = encodeValue(rows.rows[r][c]);
                    exec("INSERT INTO test_forced_cells (answer_id, row_no, position, kind, value) "
                         "VALUES (?, ?, ?, ?, ?)",
                         {id, Value(static_cast<int>(r)), Value(static_cast<int>(c)), Value(kind), stored});
                }
        }
        db_.exec("COMMIT");
    } catch (...) {
        db_.exec("ROLLBACK");
        throw;
    }
}

void TestControl::clear() {
    // Pending records are written first so that the deletes below remove them as well.
    flushJournal();
    pending_->clear();
    db_.exec(
        "BEGIN IMMEDIATE; DELETE FROM test_journal; DELETE FROM test_journal_params; DELETE FROM "
        "test_faults; DELETE FROM test_crashes; "
        "DELETE FROM test_forced_answers; DELETE FROM test_forced_outputs; DELETE FROM "
        "test_forced_fields; "
        "DELETE FROM test_forced_cells; COMMIT");
}

ado::RowSet TestControl::query(std::string_view sql, const std::vector<Value>& params) {
    if (test_) pending_->flush(db_);
    Stmt q(db_, sql);
    for (size_t i = 0; i < params.size(); ++i) q.bind(static_cast<int>(i + 1), params[i]);
    ado::RowSet rows;
    // Columns are known before the first step, so an empty result still has its fields. Each is
    // labelled String with size 0, whatever type the values in the rows have.
    for (int c = 0; c < q.columnCount(); ++c) rows.fields.push_back({q.columnName(c), ado::FieldType::String, 0});
    while (q.step()) {
        std::vector<Value> row;
        for (int c = 0; c < q.columnCount(); ++c) row.push_back(q.value(c));
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

std::int64_t TestControl::count(std::string_view table) {
    // A table name cannot be bound as a parameter, so it goes into the SQL text and only letters,
    // digits and underscores are let through.
    for (char c : table)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            throw std::invalid_argument("Not a table name: " + std::string(table));
    auto rows = query("SELECT count(*) FROM \"" + std::string(table) + "\"");
    return rows.rows.at(0).at(0).asInt();
}

void TestControl::exec(std::string_view sql, const std::vector<Value>& params) {
    if (test_) pending_->flush(db_);
    Stmt s(db_, sql);
    // Placeholders count from 1, so params[0] goes to position 1.
    for (size_t i = 0; i < params.size(); ++i) s.bind(static_cast<int>(i + 1), params[i]);
    s.run();
}

}  // namespace dravolen::accountingdb
