#pragma once
// The module's open connection as a small COM object, lent to the
// contractor service for one call. Detached when the call ends, so that a
// reference kept beyond it reaches no connection.
#include "platform/ado/connection.h"
#include "platform/com/object.h"
#include "zntu/interfejs_zntu.h"

namespace dravolen::service {

class PolaczenieBazy final : public com::ComObject<zntu::IPolaczenieBazy> {
public:
    explicit PolaczenieBazy(ado::Connection& polaczenie) : polaczenie_(&polaczenie) {}

    com::HRESULT WykonajProcedure(com::BSTR procedura, com::BSTR deklaracja, com::VARIANT* wartosci, com::ULONG ile,
                                  com::LONG* wartoscZwrotna, com::BSTR* blad) override;

    // From now on every call answers E_UNEXPECTED.
    void Odlacz() { polaczenie_ = nullptr; }

private:
    ado::Connection* polaczenie_;
};

}  // namespace dravolen::service
