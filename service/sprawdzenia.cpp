#include "service/sprawdzenia.h"

#include <exception>

#include "platform/text/codepage.h"
#include "service/log.h"
#include "service/wykonanie_procedury.h"
#include "service/wyniki.h"

namespace dravolen::service {
namespace {

const std::string& prefiksBleduParametrow() {
    static const std::string tekst = text::utf8ToCp1250("Wystąpił błąd podczas odczytywania parametrów -> ");
    return tekst;
}

}  // namespace

int SprawdzWersjeVAMFK(TKsiegowanie& /*m*/, const std::string& /*plogin*/, std::u16string& /*pblad*/) { return 0; }

int PobierzWD(TKsiegowanie& m, const std::string& nazwa, const Value& idFirmy, std::string& wartosc,
              std::u16string& blad) {
    try {
        ado::TRADOStoredProc& sp = UstawParametry(m.sp("spPobierzWD"), {{"@NAZWA", nazwa},
                                                                        {"@ID_FIRMY", idFirmy},
                                                                        {"@WARTOSC", Value()},
                                                                        {"@GRUPA", Value()},
                                                                        {"@ID_MPZ", Value()},
                                                                        {"@CALA_FIRMA", "N"}});
        // The return value must be readable, though nothing depends on it.
        WykonajIZwrocWynik(sp);
        wartosc = sp.param("@WARTOSC").asString();
        return 0;
    } catch (const std::exception& e) {
        const std::string tekst = prefiksBleduParametrow() + e.what();
        blad = text::cp1250ToUtf16(tekst);
        ZapiszLog(tekst, "PobierzWD");
        return -1;
    }
}

int SprawdzKluczeObce(TKsiegowanie& m, const Value& idKluczObcy, const std::string& mpz, std::int32_t idFirmy) {
    return WykonajIZwrocWynik(UstawParametry(
        m.sp("spSprawdzKluczeObce"), {{"@ID_KLUCZ_OBCY", idKluczObcy}, {"@MPZ", mpz}, {"@ID_FIRMY", idFirmy}}));
}

void ZapiszBladImportuRS(TKsiegowanie& m, const Value& idImportu, const std::string& tekst) {
    try {
        // @BLAD is 255 characters wide: a longer text is cut to it.
        WykonajWTransakcji(m, UstawParametry(m.sp("spRS_logZapiszBlad"), {{"@ID_IMPORTU", idImportu}, {"@BLAD", tekst}}));
    } catch (const std::exception&) {
        // The import-error row is a by-product: its failure must not change
        // the caller's outcome, so it is rolled back and dropped.
        WycofajPoBledzie(m);
    }
}

int SprawdzDokumentSlownik(TKsiegowanie& m, std::int32_t idFirmy, const std::string& symbol,
                           const std::string& typ) {
    return WykonajIZwrocWynik(UstawParametry(
        m.sp("spSprawdzDokumentSlownik"),
        {{"@ID_FIRMY", idFirmy}, {"@SYMBOL_DOKUMENTU", symbol}, {"@TYP_DOKUMENTU", typ}}));
}

namespace {
// The refusal of a dictionary: its text for a symbol it does not know, or
// for one of another type (then also the type); nothing when it was found.
std::string OdmowaSlownika(bool brak, const char* tekstBraku, bool innyTyp, const char* tekstInnegoTypu,
                           const std::string& symbol, const std::string& typ) {
    if (brak) return text::utf8ToCp1250(tekstBraku) + symbol;
    if (innyTyp) return text::utf8ToCp1250(tekstInnegoTypu) + symbol + "," + typ;
    return {};
}
}  // namespace

std::string OdmowaSlownikaRejestrow(int ilosc, const std::string& symbol, const std::string& typ) {
    return OdmowaSlownika(ilosc == 0, "Nie odnaleziono w słowniku rejestru o podanym symbolu -> ", ilosc == 2,
                          "W słowniku znaleziono rejestr o podanym symbolu, ale jest niezgodny z podanym typem -> ",
                          symbol, typ);
}

std::string OdmowaSlownikaDokumentow(int odpowiedz, const std::string& symbol, const std::string& typ) {
    return OdmowaSlownika(odpowiedz == WynikSlownikaDokumentow::BrakDokumentu,
                          "Nie odnaleziono w słowniku dokumentu o podanym symbolu -> ",
                          odpowiedz == WynikSlownikaDokumentow::InnyTyp,
                          "W słowniku znaleziono dokument o podanym symbolu, ale jest niezgodny z podanym typem -> ",
                          symbol, typ);
}

Value ZwrocIdMpz(TKsiegowanie& m, std::int32_t idFirmy, const std::string& symbol) {
    ado::TRADOStoredProc& sp = UstawParametry(m.sp("spZwrocIdMpz"), {{"@ID_FIRMY", idFirmy}, {"@MPZ", symbol}});
    sp.execProc();
    return sp.param("@ID_MPZ");
}

void UsunPustyDokument(TKsiegowanie& m, const std::string& idDokumentuAlt, std::string& blad) {
    blad.clear();
    try {
        // No transaction commands: it runs in the connection's current state.
        UstawParametry(m.sp("spUsunPustyDokument"), {{"@ID_DOKUMENTU_ALT", idDokumentuAlt}}).execProc();
    } catch (const std::exception& e) {
        blad = e.what();
    }
}

int SprawdzDokument(TKsiegowanie& m, const std::string& idDokumentuAlt) {
    return WykonajIZwrocWynik(UstawParametry(m.sp("spSprawdzDokument"), {{"@ID_DOKUMENTU_ALT", idDokumentuAlt}}));
}

}  // namespace dravolen::service
