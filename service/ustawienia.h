// Settings of one service object: the flags of section VAMFK and the
// connection values of the caller's login section in VamFK.ini.
// Texts are Windows-1250 bytes, kept as read.
#pragma once

#include <string>

namespace dravolen::service {

// A flag is on when its text upper-cased (a to z only) is exactly "T".
bool flagaWlaczona(const std::string& flaga);

struct Ustawienia {
    std::string Serwer;
    std::string Baza;
    std::string Uzytkownik;
    std::string SciezkaCOM;  // folder of the library, ending in "/"; VamFK.ini lies there
    std::string ZapisacBladDoPliku;
    std::string Testowanie;
    std::string CzyDebugowanie;
    std::string ZapisacLogDoBazy;
    std::string NoweKsiegowanieSprzedazy;
    bool ParametryUstawione = false;  // HurtZaloguj stored the connection values

    std::string PlikKonfiguracyjny() const;  // SciezkaCOM + "VamFK.ini"

    // Section VAMFK, or the values for a missing file; never fails.
    void WczytajUstawienia();
    // The caller's login section; throws std::runtime_error with
    // "Nie odnaleziono pliku konfiguracyjnego" or "Błędne parametry w pliku ini".
    void WczytajUstawieniaLoginu(const std::string& login);
};

// The folder part of a library path with its trailing "/" (empty without one).
std::string FolderZUkosnikiem(const std::string& sciezka);

}  // namespace dravolen::service
