#pragma once
// The COM object of the class Ksiegowanie: one data module per object, its
// interface methods run in the shared frame, and the application-server
// operations.
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "server/obiekt_ksiegowania_ramka.h"
#include "service/interface/ksiegowanie_interfejs.h"

namespace dravolen::service {

class TKsiegowanie;

// The file this code runs from (the library, or the program it is linked into).
std::string SciezkaBiblioteki();

class KsiegowanieObiekt final : public com::ComObject<com::Dispatched<IKsiegowanie>> {
public:
    // Builds the data module and runs its creation handler.
    KsiegowanieObiekt();
    ~KsiegowanieObiekt() override;

    TKsiegowanie& modul() { return *modul_; }

    HRESULT AS_ApplyUpdates(BSTR, VARIANT, LONG, LONG*, VARIANT*, VARIANT*) override;
    HRESULT AS_GetRecords(BSTR, LONG, LONG*, LONG, BSTR, VARIANT*, VARIANT*, VARIANT*) override;
    HRESULT AS_DataRequest(BSTR, VARIANT, VARIANT*) override;
    HRESULT AS_GetProviderNames(VARIANT* Result) override;
    HRESULT AS_GetParams(BSTR, VARIANT*, VARIANT*) override;
    HRESULT AS_RowRequest(BSTR, VARIANT, LONG, VARIANT*, VARIANT*) override;
    HRESULT AS_Execute(BSTR, BSTR, VARIANT*, VARIANT*) override;

#define DRAVOLEN_METHOD(Name, dispid, slot, PARAMS)                                                    \
    HRESULT Name(DRAVOLEN_COM_PARAMS(PARAMS)) override {                                               \
        static const com::MethodDescription& metoda_ = com::methodOf(IKsiegowanie::description(), dispid); \
        BSTR* const teksty_[] = {DRAVOLEN_COM_OUTS_A PARAMS (END_, , ) nullptr};                       \
        return WykonajWRamce(*this, com::FrameCall{metoda_, {teksty_, std::size(teksty_) - 1}, wynik}, \
                             *modul_,                                                                 \
                             [&](auto& m_) { return metody::Name(m_, DRAVOLEN_COM_ARGS_A PARAMS (END_, , ) wynik); }); \
    }
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD

private:
    // An application-server operation: on the object's thread, a failure
    // answered as a failed call with the thread's error object.
    template <class Praca>
    HRESULT operacja(Praca&& praca);

    TKsiegowanie* modul_;
};

}  // namespace dravolen::service

