#pragma once
// The frame of the interface methods: the apartment check, [out] texts
// emptied on entry, S_OK whatever wynik holds, and an escaping exception
// turned into a failed call with the thread's error object set.
#include "platform/com/apartment.h"
#include "platform/com/interface_macros.h"
#include "server/metody.h"
#include "service/ksiegowanie.h"

namespace dravolen::service {

// An operating-system error that carries its own result code; the frame
// answers a negative code with that code instead of E_UNEXPECTED.
class BladOle : public std::runtime_error {
public:
    BladOle(HRESULT kod, const std::string& komunikat) : std::runtime_error(komunikat), kod_(kod) {}
    HRESULT kod() const { return kod_; }

private:
    HRESULT kod_;
};

// Sets the thread's error object for a failure of IKsiegowanie (the text in
// Windows-1250) and answers kod.
HRESULT ZglosBlad(const char* komunikat, HRESULT kod);

template <class Body>
HRESULT WykonajWRamce(const com::ApartmentBound& apartament, const com::FrameCall& wywolanie,
                      TKsiegowanie& modul, Body&& cialo) {
    if (HRESULT hr = apartament.checkApartment(); com::failed(hr)) return hr;
    if (!wywolanie.wynik) return com::E_POINTER;
    for (BSTR* tekst : wywolanie.outTexts)
        if (tekst) *tekst = nullptr;  // an [out] text starts empty; its old value is not ours
    try {
        cialo(modul);
        return com::S_OK;
    } catch (const BladOle& e) {
        return ZglosBlad(e.what(), e.kod() < 0 ? e.kod() : com::E_UNEXPECTED);
    } catch (const std::exception& e) {
        return ZglosBlad(e.what(), com::E_UNEXPECTED);
    } catch (...) {
        return ZglosBlad("Unknown exception", com::E_UNEXPECTED);
    }
}

}  // namespace dravolen::service
