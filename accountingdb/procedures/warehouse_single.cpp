// Warehouse documents posted by one procedure, and their cancellation by
// key (API_ANULUJ_DM): DODAJ_DOKUMENT_MAGAZYNOWY_HURT
// books the trade system's packet of posting lines under the caller's key,
// DODAJ_DOKUMENT_MAGAZYNOWY_VAMTEL the sibling system's document as one
// accounting document. Both book into the tables of the step-by-step
// warehouse posting, through the very procedures that posting calls, so
// that a document posted either way reads back alike.
//
// DODAJ_DOKUMENT_MAGAZYNOWY_HURT answers 0 for a new key, 90001 when the key
// is posted already under the company and profit centre and @P_AKTUALIZUJ
// is "N" (nothing is written), 90002 when it replaced the earlier postings
// ("T"). DODAJ_DOKUMENT_MAGAZYNOWY_VAMTEL answers the same for its document,
// found by company, symbol, issue date and warehouse. Anything either cannot
// book raises an error and nothing of the call stays. The packet's lines
// carry LP_DOKUMENTU (the HURT form only: lines of one number form one
// document), SYMBOL_DOKUMENTU and DATA_WYSTAWIENIA_DOK (HURT form),
// MAGAZYN, OPIS, CZY_KSIEGOWAC_INDYWIDUALNIE, KONTO, KWOTA_WN, KWOTA_MA,
// MPK, KOMENTARZ, WYROZNIK, TRANSAKCJA and DATA_PLATNOSCI.
#include <optional>
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/inner_call.h"
#include "platform/datasets/client_dataset.h"
#include "platform/text/codepage.h"
#include "platform/text/oledate.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

std::string trimmed(const Value& v) { return v.isNull() ? std::string() : text::trim(v.asString()); }

// A field the lines may leave out: Null when the packet has no such field.
Value optionalField(const datasets::TClientDataSet& rows, std::string_view name) {
    return rows.FindField(name) < 0 ? Value() : rows.FieldByName(name);
}

std::string checkedFlag(ProcCall& call) {
    const std::string flag = call.arg("@P_AKTUALIZUJ").isNull() ? "" : call.arg("@P_AKTUALIZUJ").asString();
    if (flag != "T" && flag != "N")
        raiseError(cp("Parametr @P_AKTUALIZUJ może przyjmować wartości \"T\" lub \"N\""));
    return flag;
}

// The company's profit centre of a symbol; Null for an empty symbol, an
// error for one the dictionary does not know.
Value profitCentre(ProcCall& call, const Value& company, const Value& symbol) {
    if (trimmed(symbol).empty()) return Value();
    Stmt find(call.db(), "SELECT id_mpz FROM mpz WHERE id_firmy = ? AND symbol = ?");
    find.bind(1, company).bind(2, symbol);
    if (!find.step()) raiseError(cp("Nie odnaleziono MPZ o podanym symbolu (") + symbol.asString() + ")");
    return find.value(0);
}

// The lines of a warehouse packet, booked into accounting documents of type DP.
class WarehouseLines {
  public:
    WarehouseLines(ProcCall& call, Value company, Value centre, Value centreSymbol)
        : call_(call), company_(std::move(company)), centre_(std::move(centre)), centreSymbol_(std::move(centreSymbol)) {}

    void load(const Value& packet) {
        try {
            loadPacketArgument(rows_, packet);
        } catch (const std::exception& e) {
            raiseError(cp("Błędny pakiet dokumentu magazynowego: ") + e.what());
        }
        if (rows_.Eof()) raiseError(cp("Dokument magazynowy nie zawiera pozycji"));
    }

    // Every line checked before anything is written: its period, account
    // number, cost centre and document symbol.
    void check(const Value& symbol, const Value& date) {
        for (rows_.First(); !rows_.Eof(); rows_.Next()) {
            const text::DateParts d = text::decodeDate(lineDate(date).asDate().days);
            InnerCall(call_, "ZWROC_ID_ROK", {{"@ID_FIRMY", company_}, {"@ROK", Value(d.year)}, {"@MIESIAC", Value(d.month)}});
            if (trimmed(rows_.FieldByName("KONTO")).empty()) raiseError(cp("Numer konta nie może być pusty"));
            rows_.FieldByName("KWOTA_WN");
            rows_.FieldByName("KWOTA_MA");
            const std::string mpk = trimmed(optionalField(rows_, "MPK"));
            if (!mpk.empty()) {
                Stmt find(call_.db(), "SELECT count(*) FROM mpk WHERE id_firmy = ? AND symbol = ?");
                find.bind(1, company_).bind(2, Value(mpk));
                if (!find.step() || find.integer(0) == 0)
                    raiseError(cp("Nie odnaleziono MPK o podanym symbolu (") + mpk + ")");
            }
            const Value s = lineSymbol(symbol);
            InnerCall dictionary(call_, "API_SPRAWDZ_DOKUMENT_SLOWNIK",
                                 {{"@TYP_DOKUMENTU", Value("DP")}, {"@SYMBOL_DOKUMENTU", s}, {"@ID_FIRMY", company_}});
            if (dictionary.returned() != 1)
                raiseError(cp("Nie odnaleziono w słowniku dokumentu magazynowego o symbolu ") + trimmed(s));
        }
    }

    // The postings, a document per run of one LP_DOKUMENTU (or one for the
    // whole packet when byNumber is false), filed under key when given.
    // Answers the number of documents the lines went into.
    int book(const Value& key, const Value& symbol, const Value& date, const Value& warehouse, bool byNumber) {
        std::optional<std::int32_t> number;
        Value document;
        int documents = 0;
        for (rows_.First(); !rows_.Eof(); rows_.Next()) {
            const std::int32_t lp = byNumber ? rows_.FieldByName("LP_DOKUMENTU").asInt32() : 0;
            if (!number || lp != *number) {
                number = lp;
                document = openDocument(lineSymbol(symbol), lineDate(date),
                                        warehouse.isNull() ? optionalField(rows_, "MAGAZYN") : warehouse);
                ++documents;
            }
            const text::DateParts d = text::decodeDate(lineDate(date).asDate().days);
            InnerCall(call_, "SPRAWDZ_UTWORZ_KONTO", {{"@PID_FIRMY", company_}, {"@PKONTO", rows_.FieldByName("KONTO")},
                                                       {"@PROK", Value(d.year)}, {"@PMIESIAC", Value(d.month)}});
            InnerCall(call_, "API_DODAJ_KSIEGOWANIE_RS",
                      {{"@ID_DOKUMENTU_ALT", document}, {"@ID_KSIEGOWANIA_ALT", newGuid(call_.db())},
                       {"@ID_KLUCZ_OBCY", key}, {"@MPZ", centreSymbol_}, {"@KONTO", rows_.FieldByName("KONTO")},
                       {"@KWOTA_WN", rows_.FieldByName("KWOTA_WN")}, {"@KWOTA_MA", rows_.FieldByName("KWOTA_MA")},
                       {"@MPK", optionalField(rows_, "MPK")}, {"@KOMENTARZ", optionalField(rows_, "KOMENTARZ")},
                       {"@WYROZNIK", optionalField(rows_, "WYROZNIK")},
                       {"@TRANSAKCJA", optionalField(rows_, "TRANSAKCJA")},
                       {"@TERMIN_ZAPLATY", optionalField(rows_, "DATA_PLATNOSCI")}, {"@AUTO", Value("N")}});
            ++postings_;
        }
        return documents;
    }

    int postings() const { return postings_; }

  private:
    Value lineSymbol(const Value& symbol) const { return symbol.isNull() ? rows_.FieldByName("SYMBOL_DOKUMENTU") : symbol; }
    Value lineDate(const Value& date) const {
        const Value d = date.isNull() ? rows_.FieldByName("DATA_WYSTAWIENIA_DOK") : date;
        if (d.isNull()) raiseError(cp("Data wystawienia dokumentu magazynowego jest wymagana"));
        return d;
    }

    // The period's document of the symbol and warehouse, or a new one; a
    // new one always when the line asks to be posted on its own.
    Value openDocument(const Value& symbol, const Value& date, const Value& warehouse) {
        const text::DateParts d = text::decodeDate(date.asDate().days);
        if (trimmed(optionalField(rows_, "CZY_KSIEGOWAC_INDYWIDUALNIE")) != "T") {
            InnerCall found(call_, "API_ZWROC_DOKUMENT_WALUTA",
                            {{"@P_ID_FIRMY", company_}, {"@P_ID_MPZ", centre_}, {"@P_SYMBOL_DOKUMENTU", symbol},
                             {"@P_DATA_WYSTAWIENIA", date}, {"@P_ROK", Value(d.year)}, {"@P_MIESIAC", Value(d.month)},
                             {"@P_NR_OBCY", warehouse}, {"@P_SYMBOL_WALUTY", Value("PLN")}});
            if (!found["@P_ID_DOKUMENTU_ALT"].isNull()) return found["@P_ID_DOKUMENTU_ALT"];
        }
        const Value id = newGuid(call_.db());
        InnerCall(call_, "API_DODAJ_DOKUMENT_KSIEGOWY_NR_OBCY",
                  {{"@ID_DOKUMENTU_ALT", id}, {"@ID_FIRMY", company_}, {"@ID_MPZ", centre_},
                   {"@DATA_WYSTAWIENIA", date}, {"@SYMBOL_DOKUMENTU", symbol}, {"@TYP_DOKUMENTU", Value("DP")},
                   {"@ROK", Value(d.year)}, {"@MIESIAC", Value(d.month)}, {"@SYMBOL_WALUTY", Value("PLN")},
                   {"@OPIS", optionalField(rows_, "OPIS")}, {"@NR_OBCY", warehouse}});
        return id;
    }

    ProcCall& call_;
    Value company_, centre_, centreSymbol_;
    datasets::TClientDataSet rows_;
    int postings_ = 0;
};

// The short message of a booked packet.
std::string bookedMessage(int documents, int postings) {
    return cp("Zaksięgowano dokumentów: ") + std::to_string(documents) + cp(", księgowań: ") + std::to_string(postings);
}

void addWarehouseHurt(ProcCall& call) {
    const std::string flag = checkedFlag(call);
    const Value& key = call.arg("@P_ID_KLUCZ_OBCY");
    if (key.isNull()) raiseError(cp("Klucz obcy jest wymagany"));
    const Value& company = call.arg("@P_ID_FIRMY");
    const Value centre = profitCentre(call, company, call.arg("@P_MPZ"));
    const bool posted =
        InnerCall(call, "API_SPRAWDZ_DM_KH_KSIEGOWANIA",
                  {{"@P_ID_KLUCZ_OBCY", key}, {"@P_ID_MPZ", centre}, {"@P_ID_FIRMY", company}})
            .returned() != 0;
    if (posted && flag != "T") {
        call.setOutput("@P_KOMUNIKAT_Z_KSIEGOWAN", Value(cp("Zapis o takim kluczu został zaksięgowany")));
        call.setReturn(kAlreadyPosted);
        return;
    }
    WarehouseLines lines(call, company, centre, call.arg("@P_MPZ"));
    lines.load(call.arg("@P_DANE"));
    lines.check(Value(), Value());
    if (posted)
        InnerCall(call, "API_USUN_DM_KH_KSIEGOWANIA",
                  {{"@P_ID_KLUCZ_OBCY", key}, {"@P_ID_MPZ", centre}, {"@P_ID_FIRMY", company}});
    const int documents = lines.book(key, Value(), Value(), Value(), true);
    if (!call.arg("@P_SPRZEDAWCA").isNull()) recordWarehouseSeller(call.db(), key, call.arg("@P_SPRZEDAWCA"));
    // What the postings themselves do not hold: the receipt documents and the
    // linked document, kept by key.
    Stmt keep(call.db(),
              "INSERT OR REPLACE INTO dokumenty_magazynowe_hurt (id_klucz_obcy, dokumenty_przyjecia,"
              " typ_dokumentu_powiazanego, data_dokumentu_powiazanego) VALUES (?, ?, ?, ?)");
    keep.bindAll({key, call.arg("@P_DOKUMENTY_PRZYJECIA"), call.arg("@P_TYP_DOKUMENTU_POWIAZANEGO"),
                  call.arg("@P_DATA_DOKUMENTU_POWIAZANEGO")});
    keep.run();
    call.setOutput("@P_KOMUNIKAT_Z_KSIEGOWAN", Value(bookedMessage(documents, lines.postings())));
    call.setReturn(posted ? kReplaced : kAdded);
}

// The sibling system's document: one accounting document of the symbol,
// date and warehouse, whose postings are replaced on "T".
void addWarehouseVamtel(ProcCall& call) {
    const std::string flag = checkedFlag(call);
    const Value& company = call.arg("@P_ID_FIRMY");
    const Value centre = profitCentre(call, company, call.arg("@P_MPZ"));
    const Value& date = call.arg("@P_DATA_WYSTAWIENIA");
    if (date.isNull()) raiseError(cp("Data wystawienia dokumentu magazynowego jest wymagana"));
    if (trimmed(call.arg("@P_MAGAZYN")).empty()) raiseError(cp("Magazyn dokumentu jest wymagany"));
    Stmt earlier(call.db(),
                 "SELECT id_dokumentu FROM dok_ksieg WHERE id_firmy = ? AND typ = 'DP' AND symbol = ?"
                 " AND data_wystawienia = ? AND nr_obcy = ? AND id_mpz IS ?");
    earlier.bindAll({company, call.arg("@P_SYMBOL_DOKUMENTU"), date, call.arg("@P_MAGAZYN"), centre});
    std::optional<Value> document;
    if (earlier.step()) document = earlier.value(0);
    if (document && flag != "T") {
        call.setReturn(kAlreadyPosted);
        return;
    }
    WarehouseLines lines(call, company, centre, call.arg("@P_MPZ"));
    lines.load(call.arg("@P_DANE"));
    lines.check(call.arg("@P_SYMBOL_DOKUMENTU"), date);
    if (document) {
        Stmt remove(call.db(), "DELETE FROM ksiegowania WHERE id_dokumentu = ?");
        remove.bind(1, *document);
        remove.run();
    }
    lines.book(Value(), call.arg("@P_SYMBOL_DOKUMENTU"), date, call.arg("@P_MAGAZYN"), false);
    call.setReturn(document ? kReplaced : kAdded);
}

// The cancellation of a key's warehouse postings: they leave the ledger
// (as API_USUN_DM removes them) and the key is recorded as cancelled.
// @STATUS: "OK" cancelled now, "ANUL" cancelled before, "BRAK" the key has
// no warehouse postings.
void cancelWarehouseKey(ProcCall& call) {
    const Value& key = call.arg("@ID_KLUCZ_OBCY");
    if (key.isNull()) raiseError(cp("Klucz obcy jest wymagany"));
    Stmt cancelled(call.db(), "SELECT count(*) FROM anulowania_dm WHERE id_klucz_obcy = ?");
    cancelled.bind(1, key);
    if (cancelled.step() && cancelled.integer(0) > 0) {
        call.setOutput("@STATUS", Value("ANUL"));
        return;
    }
    Stmt postings(call.db(),
                  "SELECT count(*) FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.typ = 'DP' AND (k.id_klucz_obcy = ?1 OR k.id_ksiegowania_alt IN"
                  " (SELECT id_ksiegowania_alt FROM klucze_obce WHERE id_klucz_obcy = ?1))");
    postings.bind(1, key);
    const std::int64_t count = postings.step() ? postings.integer(0) : 0;
    if (count == 0) {
        call.setOutput("@STATUS", Value("BRAK"));
        return;
    }
    InnerCall(call, "API_USUN_DM", {{"@ID_KLUCZ_OBCY", key}});
    Stmt record(call.db(), "INSERT INTO anulowania_dm (id_klucz_obcy, liczba_ksiegowan) VALUES (?, ?)");
    record.bind(1, key).bind(2, Value(count));
    record.run();
    call.setOutput("@STATUS", Value("OK"));
}

}  // namespace

void registerWarehouseSingleProcedures(Catalogue& c) {
    c.addProcedure("API_ANULUJ_DM", "@ID_KLUCZ_OBCY guid, @STATUS str(5) io", cancelWarehouseKey);
    c.addProcedure("DODAJ_DOKUMENT_MAGAZYNOWY_HURT",
                   "@P_DANE str(max), @P_ID_FIRMY int, @P_MPZ str(10), @P_ID_KLUCZ_OBCY guid, @P_AKTUALIZUJ str(1),"
                   " @P_SPRZEDAWCA str(30), @P_DOKUMENTY_PRZYJECIA str(max), @P_TYP_DOKUMENTU_POWIAZANEGO str(2),"
                   " @P_DATA_DOKUMENTU_POWIAZANEGO datetime, @P_KOMUNIKAT_Z_KSIEGOWAN str(1000) io",
                   addWarehouseHurt);
    c.addProcedure("DODAJ_DOKUMENT_MAGAZYNOWY_VAMTEL",
                   "@P_DANE str(max), @P_ID_FIRMY int, @P_MPZ str(10), @P_DATA_WYSTAWIENIA datetime,"
                   " @P_SYMBOL_DOKUMENTU str(4), @P_MAGAZYN str(10), @P_AKTUALIZUJ str(1)",
                   addWarehouseVamtel);
}

}  // namespace dravolen::accountingdb
