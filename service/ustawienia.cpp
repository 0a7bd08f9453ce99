/*
 * Reads the settings from VamFK.ini in two layers: section VAMFK gives the flags, then the section
 * named after the login overrides them and adds the connection values. Both readers fill the same
 * fields, and the second passes the current flags as its defaults, so it should run after the
 * first.
 */
#include "service/ustawienia.h"

#include <stdexcept>

#include "platform/profile/profile.h"
#include "platform/text/codepage.h"

namespace dravolen::service {
namespace {

constexpr char kBrakPliku[] = "Nie odnaleziono pliku konfiguracyjnego";
// Split after \xEA because a hex escape takes in every hex digit that follows, and the "d" of
// "dne" is one.
constexpr char kBledneParametry[] = "B\xB3\xEA" "dne parametry w pliku ini";  // "Błędne" in Windows-1250

}  // namespace

bool flagaWlaczona(const std::string& flaga) { return text::upperAscii(flaga) == "T"; }

std::string FolderZUkosnikiem(const std::string& sciezka) {
    const auto ukosnik = sciezka.rfind('/');
    return ukosnik == std::string::npos ? std::string() : sciezka.substr(0, ukosnik + 1);
}

std::string Ustawienia::PlikKonfiguracyjny() const { return SciezkaCOM + "VamFK.ini"; }

void Ustawienia::WczytajUstawienia() {
    const std::string plik = PlikKonfiguracyjny();
    if (!profile::fileExists(plik)) {
        // Not the defaults of a missing key below: without the file the error file is off and the
        // database log on.
        ZapisacBladDoPliku = "N";
        Testowanie = "N";
        CzyDebugowanie = "N";
        ZapisacLogDoBazy = "T";
        return;
    }
    auto czytaj = [&](const char* klucz, const char* domyslna) {
        return profile::readProfileString(plik, "VAMFK", klucz, domyslna);
    };
    ZapisacBladDoPliku = czytaj("ZAPISAC_BLAD_DO_PLIKU", "T");
    Testowanie = czytaj("TESTOWANIE", "N");
    CzyDebugowanie = czytaj("CZY_DEBUGOWANIE", "N");
    ZapisacLogDoBazy = czytaj("ZAPISAC_LOG_DO_BAZY", "N");
    NoweKsiegowanieSprzedazy = czytaj("NOWE_KSIEGOWANIE_SPRZEDAZY", "N");
}

void Ustawienia::WczytajUstawieniaLoginu(const std::string& login) {
    const std::string plik = PlikKonfiguracyjny();
    if (!profile::fileExists(plik)) throw std::runtime_error(kBrakPliku);
    auto czytaj = [&](const char* klucz, const std::string& domyslna) {
        return profile::readProfileString(plik, login, klucz, domyslna);
    };
    Serwer = czytaj("SERWER", Serwer);
    Baza = czytaj("BAZA", Baza);
    // The empty default keeps the user of an earlier login from being carried over; server and
    // database do fall back to their earlier values.
    Uzytkownik = czytaj("UZYTKOWNIK", "");
    const std::string uzytkownikVamfk = czytaj("UZYTKOWNIK_VAMFK", "");
    ZapisacBladDoPliku = czytaj("ZAPISAC_BLAD_DO_PLIKU", ZapisacBladDoPliku);
    Testowanie = czytaj("TESTOWANIE", Testowanie);
    CzyDebugowanie = czytaj("CZY_DEBUGOWANIE", CzyDebugowanie);
    ZapisacLogDoBazy = czytaj("ZAPISAC_LOG_DO_BAZY", ZapisacLogDoBazy);
    NoweKsiegowanieSprzedazy = czytaj("NOWE_KSIEGOWANIE_SPRZEDAZY", NoweKsiegowanieSprzedazy);
    // UZYTKOWNIK_VAMFK counts only when UZYTKOWNIK is empty. The fields are already overwritten
    // when the next check throws.
    if (Uzytkownik.empty()) Uzytkownik = uzytkownikVamfk;
    if (Serwer.empty() || Baza.empty() || Uzytkownik.empty()) throw std::runtime_error(kBledneParametry);
}

}  // namespace dravolen::service
