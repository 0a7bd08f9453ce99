#include "server/obiekt_ksiegowania.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/com/error_info.h"
#include "server/dostawcy.h"
#include "platform/text/codepage.h"

namespace dravolen::service {

std::string SciezkaBiblioteki() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&SciezkaBiblioteki), &info) || !info.dli_fname) return {};
    char pelna[PATH_MAX];
    if (realpath(info.dli_fname, pelna)) return pelna;
    return info.dli_fname;
}

KsiegowanieObiekt::KsiegowanieObiekt() : modul_(new TKsiegowanie()) {
    try {
        modul_->MtsDataModuleCreate(SciezkaBiblioteki());
        ZarejestrujDostawcow(modul_->UstawieniaPortu());
    } catch (...) {
        delete modul_;
        throw;
    }
}

KsiegowanieObiekt::~KsiegowanieObiekt() { delete modul_; }

HRESULT ZglosBlad(const char* komunikat, HRESULT kod) {
    com::setErrorInfo(IID_IKsiegowanie, text::utf8ToUtf16(kProgID), text::cp1250ToUtf16(komunikat), 0);
    return kod;
}

HRESULT ZglosBrakOperacji(const char* nazwa) {
    com::setErrorInfo(IID_IKsiegowanie, text::utf8ToUtf16(kProgID),
                      text::utf8ToUtf16(std::string("Metoda ") + nazwa +
                                        " nie jest jeszcze zbudowana w tej wersji usługi"),
                      0);
    return com::E_NOTIMPL;
}

}  // namespace dravolen::service
