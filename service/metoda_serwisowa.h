#pragma once
// What the service methods share: the error text put into the method's
// [out] text and the log, and the connection closed at the method's end.
#include <string>

#include "platform/com/bstr.h"
#include "platform/text/codepage.h"
#include "service/ksiegowanie.h"
#include "service/log.h"

namespace dravolen::service {

// The error text of a method (Windows-1250), put into its [out] text.
class BladMetody {
public:
    BladMetody(com::BSTR* cel, const char* kontekst) : cel_(cel), kontekst_(kontekst) {}
    // Puts the text into the [out] text and writes it to the log under the
    // method's context.
    void ustaw(const std::string& tekst) {
        ustawBezLogu(tekst);
        loguj(tekst);
    }
    void ustawBezLogu(const std::string& tekst) {
        com::SysFreeString(*cel_);
        *cel_ = com::allocBstr(text::cp1250ToUtf16(tekst));
    }
    void loguj(const std::string& tekst) const { ZapiszLog(tekst, kontekst_); }

private:
    com::BSTR* cel_;
    const char* kontekst_;
};

// Closes the module's connection when the method ends, on every path.
class ZamknijNaKoncu {
public:
    explicit ZamknijNaKoncu(TKsiegowanie& m) : m_(m) {}
    ~ZamknijNaKoncu() {
        try {
            m_.ZamknijPolaczenie();
        } catch (const std::exception&) {
            // Closing has nobody left to report to.
        }
    }
    ZamknijNaKoncu(const ZamknijNaKoncu&) = delete;
    ZamknijNaKoncu& operator=(const ZamknijNaKoncu&) = delete;

private:
    TKsiegowanie& m_;
};

}  // namespace dravolen::service
