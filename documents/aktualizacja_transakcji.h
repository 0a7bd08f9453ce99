#pragma once
// Transaction updates of booked postings (HurtAktualizujTransakcje).
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace dravolen::service {
class TKsiegowanie;
}

namespace dravolen::documents {

struct ParametryAktualizacjiTransakcji {
    std::string plogin;
    std::u16string_view Dane;
};

struct WyjsciaAktualizacjiTransakcji {
    com::BSTR* blad = nullptr;
    com::BSTR* Dane = nullptr;
    com::LONG* wynik = nullptr;
};

// A packet that cannot be read and a failure of the list procedure or of
// writing the answer fail the call itself, as exceptions.
void AktualizujTransakcje(service::TKsiegowanie& m, const char* kontekst, const ParametryAktualizacjiTransakcji& p,
                          const WyjsciaAktualizacjiTransakcji& w);

}  // namespace dravolen::documents
