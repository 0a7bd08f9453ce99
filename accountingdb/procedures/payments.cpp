// Card payments of a document and the trade system's payment split, each
// handed over whole by one procedure and kept as it came, where a later
// read finds it: the card payments by document (posted again only with
// @P_AKTUALIZACJA "T"), the payment split by company and profit centre
// (the last one given stands).
#include <string>

#include "accountingdb/procedures/families.h"
#include "accountingdb/procedures/inner_call.h"
#include "platform/text/codepage.h"

namespace dravolen::accountingdb {
namespace {

std::string cp(const char* utf8) { return text::utf8ToCp1250(utf8); }

void addCardPayments(ProcCall& call) {
    const Value& document = call.arg("@P_ID_DOKUMENTU_ALT");
    if (document.isNull()) raiseError(cp("Identyfikator dokumentu jest wymagany"));
    // The period must be a month of the company's fiscal year.
    const Value year = InnerCall(call, "ZWROC_ID_ROK",
                                 {{"@ID_FIRMY", call.arg("@P_ID_FIRMY")}, {"@ROK", call.arg("@P_ROK")},
                                  {"@MIESIAC", call.arg("@P_MIESIAC")}})["@ID_ROK"];
    if (year.isNull())
        raiseError(cp("Nie odnaleziono roku obrotowego ") + call.arg("@P_ROK").debugText() + cp(" firmy ") +
                   call.arg("@P_ID_FIRMY").debugText());
    Stmt earlier(call.db(), "SELECT count(*) FROM platnosci_kartami WHERE id_dokumentu_alt = ?");
    earlier.bind(1, document);
    const bool posted = earlier.step() && earlier.integer(0) > 0;
    const std::string flag = call.arg("@P_AKTUALIZACJA").isNull() ? "" : call.arg("@P_AKTUALIZACJA").asString();
    if (posted && text::upperAscii(flag) != "T")
        raiseError(cp("Płatności kartami dokumentu ") + document.asString() + cp(" zostały już zaksięgowane"));
    Stmt add(call.db(),
             "INSERT OR REPLACE INTO platnosci_kartami (id_dokumentu_alt, id_firmy, mpz, data_wystawienia,"
             " symbol_dokumentu, rok, miesiac, aktualizacja, ksiegowania) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    add.bindAll({document, call.arg("@P_ID_FIRMY"), call.arg("@P_MPZ"), call.arg("@P_DATA_WYSTAWIENIA_DOK"),
                 call.arg("@P_SYMBOL_DOKUMENTU"), call.arg("@P_ROK"), call.arg("@P_MIESIAC"),
                 call.arg("@P_AKTUALIZACJA"), call.arg("@P_KSIEGOWANIA")});
    add.run();
}

void addPaymentSplit(ProcCall& call) {
    Stmt company(call.db(), "SELECT count(*) FROM firmy WHERE id_firmy = ?");
    company.bind(1, call.arg("@p_id_firmy"));
    if (!company.step() || company.integer(0) == 0)
        raiseError(cp("Nie odnaleziono firmy ") + call.arg("@p_id_firmy").debugText());
    Stmt add(call.db(), "INSERT OR REPLACE INTO podzial_zaplat (id_firmy, mpz, dane) VALUES (?, coalesce(?, ''), ?)");
    add.bindAll({call.arg("@p_id_firmy"), call.arg("@p_mpz"), call.arg("@p_dane")});
    add.run();
}

}  // namespace

void registerPaymentProcedures(Catalogue& c) {
    c.addProcedure("API_PLATNOSCI_KARTAMI",
                   "@P_ID_FIRMY dec(10), @P_MPZ str(10), @P_ID_DOKUMENTU_ALT guid, @P_DATA_WYSTAWIENIA_DOK datetime,"
                   " @P_SYMBOL_DOKUMENTU str(4), @P_ROK dec(4), @P_MIESIAC dec(2), @P_AKTUALIZACJA str(1),"
                   " @P_KSIEGOWANIA str(max)",
                   addCardPayments);
    c.addProcedure("api_kh_podzial_zaplat", "@p_id_firmy dec(10), @p_mpz str(10), @p_dane wstr(max)",
                   addPaymentSplit);
}

}  // namespace dravolen::accountingdb
