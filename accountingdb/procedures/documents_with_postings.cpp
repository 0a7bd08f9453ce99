// Documents booked with their postings under the caller's id and brought
// up to date later: the company and profit centre named by id, GUID or
// symbol, the postings of a document, its automatic closing postings, and
// the change of one posting.
#include <string>

#include "accountingdb/procedures/document_postings.h"
#include "accountingdb/procedures/families.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

// The company by its id or its GUID (both given: they must name the same
// one) and its profit centre by id, GUID or symbol (the first given of
// these); a company or centre that does not exist, or a centre of another
// company, is refused.
void companyAndCentre(ProcCall& call) {
    const Value& id = call.arg("@PID_FIRMY");
    const Value& guid = call.arg("@PID_FIRMY_ALT");
    if (id.isNull() && guid.isNull()) raiseError(cp("Nie podano identyfikatora firmy"));
    Stmt company(call.db(), "SELECT id_firmy FROM firmy WHERE (?1 IS NULL OR id_firmy = ?1)"
                            " AND (?2 IS NULL OR id_firmy_alt = ?2)");
    company.bind(1, id).bind(2, guid);
    if (!company.step())
        raiseError(cp("Nie odnaleziono firmy o identyfikatorze ") + (id.isNull() ? guid : id).asString());
    const Value idFirmy = company.value(0);

    const Value& centreId = call.arg("@PID_MPZ");
    const Value& centreGuid = call.arg("@PID_MPZ_ALT");
    const Value& symbol = call.arg("@PMPZ");
    Value asked;
    std::string column;
    if (!centreId.isNull())
        asked = centreId, column = "id_mpz";
    else if (!centreGuid.isNull())
        asked = centreGuid, column = "id_mpz_alt";
    else if (!symbol.isNull())
        asked = symbol, column = "symbol";
    else
        raiseError(cp("Nie podano identyfikatora MPZ"));
    Stmt centre(call.db(), "SELECT id_mpz FROM mpz WHERE id_firmy = ? AND " + column + " = ?");
    centre.bind(1, idFirmy).bind(2, asked);
    if (!centre.step())
        raiseError(cp("Nie odnaleziono MPZ ") + asked.asString() + cp(" firmy ") + idFirmy.asString());
    call.setOutput("@PID_FIRMY", idFirmy);
    call.setOutput("@PID_MPZ", centre.value(0));
}

// The postings of a document in the order they were booked; none for a
// document that does not exist.
void documentPostings(ProcCall& call) {
    Stmt list(call.db(),
              "SELECT k.id_ksiegowania_alt FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
              " WHERE d.id_dokumentu_alt = ? ORDER BY k.id_ksiegowania");
    list.bind(1, call.arg("@ID_DOKUMENTU_ALT"));
    ado::RowSet& rows = call.rows();
    rows.fields = {{"ID_KSIEGOWANIA_ALT", ado::FieldType::Guid, 38}};
    while (list.step()) rows.rows.push_back({list.value(0)});
}

// The ids of the document's automatic debit ("TWN") and credit ("TMA")
// closing postings, the first booked of each; Null where there is none.
void closingPostings(ProcCall& call) {
    for (const auto& [mark, output] : {std::pair{"TWN", "@PID_KSIEGOWANIA_WN"}, std::pair{"TMA", "@PID_KSIEGOWANIA_MA"}}) {
        Stmt find(call.db(),
                  "SELECT k.id_ksiegowania_alt FROM ksiegowania k JOIN dok_ksieg d ON d.id_dokumentu = k.id_dokumentu"
                  " WHERE d.id_dokumentu_alt = ? AND k.auto = ? ORDER BY k.id_ksiegowania LIMIT 1");
        find.bind(1, call.arg("@PID_DOKUMENTU_ALT")).bind(2, Value(mark));
        call.setOutput(output, find.step() ? find.value(0) : Value());
    }
}

// The posting's account, centre, amounts, texts and dates take the call's
// values. The posting must belong to the document named; one of a closed
// month is refused.
void changePosting(ProcCall& call) {
    const Value& document = call.arg("@PID_DOKUMENTU_ALT");
    const Value& id = call.arg("@PID_KSIEGOWANIA_ALT");
    const Value owner = documentKey(call.db(), document);
    if (owner.isNull())
        raiseError(cp("Nie odnaleziono dokumentu księgowego ") + (document.isNull() ? "NULL" : document.asString()));
    Stmt find(call.db(), "SELECT count(*) FROM ksiegowania WHERE id_ksiegowania_alt = ? AND id_dokumentu = ?");
    find.bind(1, id).bind(2, owner);
    if (!find.step() || find.integer(0) == 0)
        raiseError(cp("Nie odnaleziono księgowania ") + (id.isNull() ? "NULL" : id.asString()) +
                   cp(" w dokumencie ") + document.asString());
    if (inClosedMonth(call.db(), owner))
        raiseError(cp("Księgowanie ") + id.asString() +
                   cp(" należy do zamkniętego miesiąca i nie może zostać zmienione"));
    Stmt change(call.db(),
                "UPDATE ksiegowania SET konto = ?, mpk = ?, kwota_wn = coalesce(?, 0), kwota_ma = coalesce(?, 0),"
                " komentarz = ?, wyroznik = ?, transakcja = ?, korekta = ?, termin_zaplaty = ?, data_wystawienia = ?"
                " WHERE id_ksiegowania_alt = ?");
    change.bindAll({call.arg("@PKONTO"), call.arg("@PMPK"), call.arg("@PKWOTA_WN"), call.arg("@PKWOTA_MA"),
                    call.arg("@PKOMENTARZ"), call.arg("@PWYROZNIK"), call.arg("@PTRANSAKCJA"), call.arg("@PKOREKTA"),
                    call.arg("@PTERMIN_ZAPLATY"), call.arg("@PDATA_WYSTAWIENIA"), id});
    change.run();
}

}  // namespace

void registerDocumentWithPostingsProcedures(Catalogue& c) {
    c.addProcedure("API_ZWROC_MPZ_FIRME",
                   "@PID_FIRMY dec(10) io, @PID_FIRMY_ALT guid, @PMPZ str(10), @PID_MPZ dec(10) io, @PID_MPZ_ALT guid",
                   companyAndCentre);
    c.addProcedure("API_ZWROC_KSIEGOWANIA", "@ID_DOKUMENTU_ALT guid", documentPostings);
    c.addProcedure("API_ZWROC_ZAPISY_WN_MA",
                   "@PID_DOKUMENTU_ALT guid, @PID_KSIEGOWANIA_WN guid io, @PID_KSIEGOWANIA_MA guid io",
                   closingPostings);
    c.addProcedure("API_MODYFIKUJ_KSIEGOWANIA",
                   "@PID_DOKUMENTU_ALT guid, @PID_KSIEGOWANIA_ALT guid, @PKONTO str(25), @PMPK str(10),"
                   " @PKWOTA_WN dec(18,2), @PKWOTA_MA dec(18,2), @PKOMENTARZ str(30), @PWYROZNIK str(5),"
                   " @PTRANSAKCJA str(20), @PKOREKTA str(20), @PTERMIN_ZAPLATY datetime, @PDATA_WYSTAWIENIA datetime",
                   changePosting);
}

}  // namespace dravolen::accountingdb
