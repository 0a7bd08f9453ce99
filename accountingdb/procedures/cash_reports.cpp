// The cash report posted by one procedure: the header, the report's
// positions and its postings read from the two packets the service hands
// over as text, written into the same tables as the step-by-step postings.
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

// Source literals are UTF-8, while messages are raised in Windows-1250; converting each Polish
// literal before it is joined to argument text keeps one encoding within a message.
std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// Return values: a new report, a report posted again over its own header.
constexpr int kReportAdded = 0;
constexpr int kReportReplaced = 90002;

// A field of the current row, Null when the packet has no such field.
Value optionalField(const datasets::TClientDataSet& rows, std::string_view name) {
    // A negative index from FindField marks an absent column, so FieldByName is only asked for a
    // column that is there. The posting loop reads its required columns with FieldByName directly.
    return rows.FindField(name) < 0 ? Value() : rows.FieldByName(name);
}

// An amount of a packet as the MONEY columns keep it; Null is 0.
Value money(const Value& v) { return Value(v.isNull() ? Currency{} : v.asCurrency()); }

// The report's total of one side grows by an amount; a total beyond the
// range of MONEY is refused as SQL Server's money arithmetic refuses it.
void addToTotal(Currency& total, const Value& amount) {
    // The sum is made on the scaled integers, so no rounding enters it, and the builtin answers
    // true when the result does not fit. The amount must not be Null here; callers pass it through
    // money() first.
    if (__builtin_add_overflow(total.scaled, amount.asCurrency().scaled, &total.scaled))
        raiseError("Arithmetic overflow error converting expression to data type money.");
}

// Puts the packet's name before a parse error. The prefix arrives as UTF-8 and is converted here,
// so callers pass the plain literal and not the result of cp().
void loadPacket(datasets::TClientDataSet& rows, const Value& packet, const char* what) {
    try {
        loadPacketArgument(rows, packet);
    } catch (const std::exception& e) {
        raiseError(cp(what) + e.what());
    }
}

// Turns the year's number into the row key id_rok, which the accounts are filed under. The
// document header keeps the number itself, so the two must not be interchanged.
Value fiscalYearOf(Db& db, const Value& company, const Value& year) {
    Stmt find(db, "SELECT id_rok FROM rok WHERE id_firmy = ? AND rok = ?");
    find.bind(1, company).bind(2, year);
    if (!find.step())
        raiseError(cp("Nie odnaleziono roku obrotowego ") + year.debugText() + cp(" firmy ") + company.debugText());
    return find.value(0);
}

// Relies on INSERT OR IGNORE: an account already present for the company and year conflicts and is
// left as it is, so calling this for each posting is harmless. The number is trimmed in the same
// way when the posting is written; if one trim went, posting and account could differ by blanks.
void ensureAccount(Db& db, const Value& company, const Value& fiscalYear, const Value& account) {
    const std::string number = text::trim(account.asString());
    if (number.empty()) raiseError(cp("Numer konta nie może być pusty"));
    Stmt add(db, "INSERT OR IGNORE INTO konta (id_firmy, id_rok, konto) VALUES (?, ?, ?)");
    add.bind(1, company).bind(2, fiscalYear).bind(3, Value(number));
    add.run();
}

// The report's header: a new document of type RK, or the report's own
// header when it was posted before (its positions and postings go). Any
// other document under the identifier is refused.
Value reportHeader(ProcCall& call, bool& replaced) {
    Db& db = call.db();
    const Value& id = call.arg("@P_ID_DOKUMENTU_ALT");
    if (id.isNull()) raiseError(cp("Identyfikator dokumentu księgowego jest wymagany"));
    Stmt earlier(db, "SELECT id_dokumentu, typ FROM dok_ksieg WHERE id_dokumentu_alt = ?");
    earlier.bind(1, id);
    if (earlier.step()) {
        // The type is tested before the deletions below, so a refused document keeps its postings.
        if (!text::equalsNoCase(earlier.text(1), "RK"))
            raiseError(cp("Dokument księgowy ") + id.asString() + cp(" nie jest raportem kasowym (") +
                       earlier.text(1) + ")");
        const Value key = earlier.value(0);
        for (const char* sql : {"DELETE FROM ksiegowania WHERE id_dokumentu = ?",
                                "DELETE FROM pozycje_raportu_kasowego WHERE id_dokumentu = ?"}) {
            Stmt remove(db, sql);
            remove.bind(1, key);
            remove.run();
        }
        // Only the content was removed: the header row keeps its key, its number and its other
        // columns, and the call's header arguments are not written to it.
        replaced = true;
        return key;
    }
    Stmt dictionary(db, "SELECT typ FROM slownik_dokumentow WHERE id_firmy = ? AND symbol = ?");
    dictionary.bind(1, call.arg("@P_ID_FIRMY")).bind(2, call.arg("@P_SYMBOL_DOKUMENTU"));
    // An unknown symbol and a symbol of another document type are refused alike, with the same
    // message.
    if (!dictionary.step() || !text::equalsNoCase(dictionary.text(0), "RK"))
        raiseError(cp("Nie odnaleziono w słowniku raportu kasowego o symbolu ") +
                   call.arg("@P_SYMBOL_DOKUMENTU").asString());
    Stmt centre(db, "SELECT id_mpz FROM mpz WHERE id_firmy = ? AND symbol = ?");
    centre.bind(1, call.arg("@P_ID_FIRMY")).bind(2, call.arg("@P_MPZ"));
    if (!centre.step()) raiseError(cp("Nie odnaleziono MPZ ") + call.arg("@P_MPZ").asString());
    const Value idMpz = centre.value(0);
    // Numbers run separately for each company, symbol, year and month. With 1, 2 and 5 taken the
    // next is 6, as gaps are not filled; with none, coalesce gives 0 + 1 = 1. An aggregate without
    // GROUP BY yields one row even over no documents, hence the untested step() below.
    Stmt number(db,
                "SELECT coalesce(max(numer), 0) + 1 FROM dok_ksieg WHERE id_firmy = ? AND symbol = ? AND rok = ?"
                " AND miesiac = ?");
    number.bindAll({call.arg("@P_ID_FIRMY"), call.arg("@P_SYMBOL_DOKUMENTU"), call.arg("@P_ROK_EWIDENCJI"),
                    call.arg("@P_MIESIAC_EWIDENCJI")});
    number.step();
    Stmt add(db,
             "INSERT INTO dok_ksieg (id_dokumentu_alt, id_firmy, id_mpz, typ, symbol, data_wystawienia, rok, miesiac,"
             " numer, symbol_waluty, kurs, nr_rap, symbol_kasy, data_zamkniecia_rk)"
             " VALUES (?, ?, ?, 'RK', ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)");
    // The order follows the twelve placeholders; typ and kurs are literals in the statement and
    // take no value here.
    add.bindAll({id, call.arg("@P_ID_FIRMY"), idMpz, call.arg("@P_SYMBOL_DOKUMENTU"),
                 call.arg("@P_DATA_WYSTAWIENIA_DOK"), call.arg("@P_ROK_EWIDENCJI"), call.arg("@P_MIESIAC_EWIDENCJI"),
                 number.value(0), call.arg("@P_SYMBOL_WALUTY"), call.arg("@P_NUMER_RAPORTU"),
                 call.arg("@P_SYMBOL_KASY"), call.arg("@P_DATA_ZAMKNIECIA_RK")});
    add.run();
    // Must be read before another insert on this connection, since the accounts and postings
    // written later change it.
    return Value(db.lastInsertId());
}

// Both packets are parsed, and the year and month checked, before reportHeader runs, because that
// call may delete the earlier content of the report. A malformed packet or a missing year is thus
// refused before the first write.
void addCashReport(ProcCall& call) {
    Db& db = call.db();
    datasets::TClientDataSet positions, postings;
    const Value& positionsPacket = call.arg("@P_POZYCJE");
    // A wide text is tested in place; only an argument held in another form is converted to learn
    // whether it is empty. An empty text means a report without positions, whereas the postings
    // packet is always loaded.
    const std::u16string_view* positionsText = positionsPacket.wideText();
    const bool hasPositions = positionsText ? !positionsText->empty() : !positionsPacket.asWString().empty();
    if (hasPositions) loadPacket(positions, call.arg("@P_POZYCJE"), "Błędne pozycje raportu kasowego: ");
    loadPacket(postings, call.arg("@P_KSIEGOWANIA"), "Błędne księgowania raportu kasowego: ");
    // Standing at the end straight after loading means the packet has no rows.
    if (postings.Eof()) raiseError(cp("Raport kasowy nie zawiera księgowań"));
    const Value year = fiscalYearOf(db, call.arg("@P_ID_FIRMY"), call.arg("@P_ROK_EWIDENCJI"));
    requireFiscalMonth(db, call.arg("@P_ID_FIRMY"), call.arg("@P_ROK_EWIDENCJI"), call.arg("@P_MIESIAC_EWIDENCJI"));

    bool replaced = false;
    const Value document = reportHeader(call, replaced);
    if (hasPositions) {
        // The totals are not stored or returned; they serve to refuse a report whose sums exceed
        // MONEY even though each single amount fits.
        Currency income, expense;
        for (positions.First(); !positions.Eof(); positions.Next()) {
            const Value in = money(positions.FieldByName("PRZYCHOD")), out = money(positions.FieldByName("ROZCHOD"));
            addToTotal(income, in);
            addToTotal(expense, out);
            Stmt add(db,
                     "INSERT INTO pozycje_raportu_kasowego (id_dokumentu, lp, opis, kwota_przychod, kwota_rozchod)"
                     " VALUES (?, ?, ?, coalesce(?, 0), coalesce(?, 0))");
            add.bindAll({document, positions.FieldByName("LP"), positions.FieldByName("KOMENTARZ"), in, out});
            add.run();
        }
    }
    for (postings.First(); !postings.Eof(); postings.Next()) {
        const Value& id = postings.FieldByName("ID_KSIEGOWANIA_ALT");
        std::string guid;
        // Declared guid parameters arrive normalised, but packet fields do not. Without this step
        // the same identifier in lower case or without braces would pass the duplicate check below
        // as a different text.
        if (!normaliseGuid(id.asString(), guid))
            raiseError(cp("Błędny identyfikator księgowania raportu kasowego: ") + id.asString());
        // Also catches an identifier repeated within the packet, since the earlier row is already
        // inserted. A report posted again may reuse its own identifiers, because reportHeader has
        // deleted its old postings.
        Stmt taken(db, "SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ?");
        taken.bind(1, Value(guid));
        if (taken.step() && taken.integer(0) > 0)
            raiseError(cp("Księgowanie o identyfikatorze ") + guid + cp(" już istnieje"));
        const Value account = postings.FieldByName("KONTO");
        ensureAccount(db, call.arg("@P_ID_FIRMY"), year, account);
        Stmt add(db,
                 "INSERT INTO ksiegowania (id_ksiegowania_alt, id_dokumentu, mpz, konto, kwota_wn, kwota_ma, mpk,"
                 " komentarz, wyroznik, transakcja, termin_zaplaty, auto)"
                 " VALUES (?, ?, ?, ?, coalesce(?, 0), coalesce(?, 0), ?, ?, ?, ?, ?, 'N')");
        // The posting stores the centre's symbol as given in the call, while the header stores its
        // id_mpz. Columns read through optionalField become NULL when the packet lacks them.
        add.bindAll({Value(guid), document, call.arg("@P_MPZ"), Value(text::trim(account.asString())),
                     money(postings.FieldByName("KWOTA_WN")), money(postings.FieldByName("KWOTA_MA")),
                     optionalField(postings, "MPK"), optionalField(postings, "KOMENTARZ"),
                     optionalField(postings, "WYROZNIK"), optionalField(postings, "TRANSAKCJA"),
                     optionalField(postings, "TERMIN_ZAPLATY")});
        add.run();
    }
    call.setReturn(replaced ? kReportReplaced : kReportAdded);
}

}  // namespace

void registerCashReportProcedures(Catalogue& c) {
    // The body looks its arguments up by these names, so a renamed parameter must change in both
    // places. No parameter is declared io: the caller learns the outcome from the return value.
    c.addProcedure("DODAJ_RAPORT_KASOWY_HURT",
                   "@P_ID_DOKUMENTU_ALT guid, @P_SYMBOL_DOKUMENTU str(4), @P_ROK_EWIDENCJI dec(4),"
                   " @P_MIESIAC_EWIDENCJI dec(2), @P_DATA_WYSTAWIENIA_DOK datetime, @P_ID_FIRMY dec(10),"
                   " @P_MPZ str(10), @P_NUMER_RAPORTU int, @P_SYMBOL_KASY str(6), @P_DATA_ZAMKNIECIA_RK datetime,"
                   " @P_SYMBOL_WALUTY str(3), @P_POZYCJE wstr(max), @P_KSIEGOWANIA wstr(max)",
                   addCashReport);
}

}  // namespace dravolen::accountingdb
