/*
 * Turns a failed login into false and a message; the connection is closed first, so an exception
 * from building or logging the message finds it closed already.
 */
#include "service/wykonanie_procedury.h"

#include <exception>

#include "platform/text/codepage.h"
#include "service/log.h"

namespace dravolen::service {

bool ZalogujDoMetody(TKsiegowanie& m, const std::string& login, std::string& pblad, const std::string& kontekst) {
    try {
        m.ZalogujUzytkownika(login);
        return true;
    } catch (const std::exception& e) {
        m.ZamknijPolaczenie();
        pblad = text::utf8ToCp1250("Wystąpił błąd podczas logowania -> ") + e.what();
        ZapiszLog(pblad, kontekst);
        return false;
    }
}

}  // namespace dravolen::service
