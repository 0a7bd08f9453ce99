#pragma once
// The frame that the service's short methods share: the login whose failure
// ends the call, and the connection closed however the call ends.
#include <exception>
#include <optional>
#include <string>

#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"

namespace dravolen::service {

// Logs the caller in. A failure closes what the login left open and answers
// the failure's message; success answers nothing.
inline std::optional<std::string> Zaloguj(TKsiegowanie& m, const std::string& plogin) {
    try {
        m.ZalogujUzytkownika(plogin);
        return std::nullopt;
    } catch (const std::exception& e) {
        std::string komunikat = e.what();
        try {
            m.ZamknijPolaczenie();
        } catch (const std::exception&) {
        }
        return komunikat;
    }
}

// Logs in for a method whose failed login answers "Wystąpił błąd podczas
// logowania -> " and the message in `blad`, logged under the method's name.
inline bool ZalogujLubZglos(TKsiegowanie& m, const std::string& plogin, const char* kontekst, std::string& blad) {
    if (auto komunikat = Zaloguj(m, plogin)) {
        blad = text::utf8ToCp1250("Wystąpił błąd podczas logowania -> ") + *komunikat;
        ZapiszLog(blad, kontekst);
        return false;
    }
    return true;
}

// Closes the connection when the call ends, also when a failure leaves it.
class ZamkniecieNaKoniec {
public:
    explicit ZamkniecieNaKoniec(TKsiegowanie& m) : m_(m) {}
    ~ZamkniecieNaKoniec() {
        try {
            m_.ZamknijPolaczenie();
        } catch (...) {
            // Closing cannot report from here; the session rolls back what is open.
        }
    }
    ZamkniecieNaKoniec(const ZamkniecieNaKoniec&) = delete;
    ZamkniecieNaKoniec& operator=(const ZamkniecieNaKoniec&) = delete;

private:
    TKsiegowanie& m_;
};

}  // namespace dravolen::service
