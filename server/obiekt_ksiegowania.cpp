/*
 * Ties one data module to the lifetime of the COM object: the constructor creates and prepares it,
 * and the destructor deletes it. Failures become the thread's error object plus a result code.
 */
#include "server/obiekt_ksiegowania.h"

#include "platform/com/error_info.h"
#include "platform/com/inproc_server.h"
#include "server/dostawcy.h"
#include "platform/text/codepage.h"

namespace dravolen::service {

std::string SciezkaBiblioteki() { return com::fileContaining(reinterpret_cast<const void*>(&SciezkaBiblioteki)); }

KsiegowanieObiekt::KsiegowanieObiekt() : modul_(new TKsiegowanie()) {
    modul_->Aplikacja = static_cast<IKsiegowanie*>(this);
    try {
        modul_->MtsDataModuleCreate(SciezkaBiblioteki());
        ZarejestrujDostawcow(modul_->UstawieniaPortu());
    } catch (...) {
        // The destructor does not run when a constructor throws, so the module is freed here.
        delete modul_;
        throw;
    }
}

KsiegowanieObiekt::~KsiegowanieObiekt() { delete modul_; }

HRESULT ZglosBlad(const char* komunikat, HRESULT kod) {
    com::setErrorInfo(IID_IKsiegowanie, text::utf8ToUtf16(kProgID), text::cp1250ToUtf16(komunikat), 0);
    return kod;
}

}  // namespace dravolen::service
