#include "server/obiekt_ksiegowania.h"

#include "platform/com/error_info.h"
#include "platform/com/inproc_server.h"
#include "server/dostawcy.h"
#include "platform/com/variant.h"
#include "platform/text/codepage.h"

namespace dravolen::service {

std::string SciezkaBiblioteki() { return com::fileContaining(reinterpret_cast<const void*>(&SciezkaBiblioteki)); }

KsiegowanieObiekt::KsiegowanieObiekt() : modul_(new TKsiegowanie()) {
    modul_->Aplikacja = static_cast<IKsiegowanie*>(this);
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

HRESULT KsiegowanieObiekt::zadnejOperacji(const char* nazwa) {
    if (HRESULT hr = checkApartment(); com::failed(hr)) return hr;
    return ZglosBrakOperacji(nazwa);
}

HRESULT KsiegowanieObiekt::AS_ApplyUpdates(BSTR, VARIANT, LONG, LONG*, VARIANT*, VARIANT*) {
    return zadnejOperacji("AS_ApplyUpdates");
}
HRESULT KsiegowanieObiekt::AS_GetRecords(BSTR, LONG, LONG*, LONG, BSTR, VARIANT*, VARIANT*, VARIANT*) {
    return zadnejOperacji("AS_GetRecords");
}
HRESULT KsiegowanieObiekt::AS_DataRequest(BSTR, VARIANT, VARIANT*) { return zadnejOperacji("AS_DataRequest"); }
HRESULT KsiegowanieObiekt::AS_GetParams(BSTR, VARIANT*, VARIANT*) { return zadnejOperacji("AS_GetParams"); }
HRESULT KsiegowanieObiekt::AS_RowRequest(BSTR, VARIANT, LONG, VARIANT*, VARIANT*) {
    return zadnejOperacji("AS_RowRequest");
}
HRESULT KsiegowanieObiekt::AS_Execute(BSTR, BSTR, VARIANT*, VARIANT*) { return zadnejOperacji("AS_Execute"); }

HRESULT KsiegowanieObiekt::AS_GetProviderNames(VARIANT* Result) {
    if (HRESULT hr = checkApartment(); com::failed(hr)) return hr;
    if (!Result) return com::E_POINTER;
    // The names as one text, a line each.
    std::string nazwy;
    for (const auto& nazwa : modul_->NazwyDostawcow()) nazwy += (nazwy.empty() ? "" : "\r\n") + nazwa;
    *Result = com::makeBstr(text::cp1250ToUtf16(nazwy));
    return com::S_OK;
}

}  // namespace dravolen::service
