// The seven application-server operations of the object, over the module's
// three providers: the values travel as variants, lists as variant arrays
// (VT_ARRAY | VT_VARIANT) and data packets as byte arrays (VT_ARRAY | VT_UI1)
// holding the XML packet in Windows-1250.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "server/obiekt_ksiegowania.h"
#include "service/serwer_aplikacji.h"

namespace dravolen::service {
namespace {

using com::VARIANT;

// A vector of variants, lower bound 0, taking the given values over.
VARIANT TablicaWariantow(std::vector<VARIANT>& elementy) {
    com::SAFEARRAY* tablica = com::SafeArrayCreateVector(com::VT_VARIANT, 0, static_cast<com::ULONG>(elementy.size()));
    if (!tablica) {
        for (VARIANT& e : elementy) com::VariantClear(&e);
        throw std::bad_alloc();
    }
    void* dane = nullptr;
    com::SafeArrayAccessData(tablica, &dane);
    if (!elementy.empty()) std::memcpy(dane, elementy.data(), elementy.size() * sizeof(VARIANT));
    com::SafeArrayUnaccessData(tablica);
    elementy.clear();
    VARIANT v;
    com::VariantInit(&v);
    v.vt = com::VT_ARRAY | com::VT_VARIANT;
    v.parray = tablica;
    return v;
}

// A data packet as a byte array.
VARIANT TablicaBajtow(const std::string& pakiet) {
    com::SAFEARRAY* tablica = com::SafeArrayCreateVector(com::VT_UI1, 0, static_cast<com::ULONG>(pakiet.size()));
    if (!tablica) throw std::bad_alloc();
    void* dane = nullptr;
    com::SafeArrayAccessData(tablica, &dane);
    if (!pakiet.empty()) std::memcpy(dane, pakiet.data(), pakiet.size());
    com::SafeArrayUnaccessData(tablica);
    VARIANT v;
    com::VariantInit(&v);
    v.vt = com::VT_ARRAY | com::VT_UI1;
    v.parray = tablica;
    return v;
}

// The variant a by-reference variant points to, or the variant itself.
const VARIANT& Wskazany(const VARIANT& v) {
    if (v.vt == (com::VT_VARIANT | com::VT_BYREF) && v.pvarVal) return *v.pvarVal;
    return v;
}

// The elements of a one-dimensional array of variants, copied.
std::vector<com::Variant> Elementy(const VARIANT& v) {
    const VARIANT& w = Wskazany(v);
    com::SAFEARRAY* tablica = nullptr;
    if (w.vt == (com::VT_ARRAY | com::VT_VARIANT)) tablica = w.parray;
    else if (w.vt == (com::VT_ARRAY | com::VT_VARIANT | com::VT_BYREF) && w.pparray) tablica = *w.pparray;
    if (!tablica || com::SafeArrayGetDim(tablica) != 1) throw std::runtime_error("Invalid variant array");
    com::LONG od = 0, doG = -1;
    com::SafeArrayGetLBound(tablica, 1, &od);
    com::SafeArrayGetUBound(tablica, 1, &doG);
    void* dane = nullptr;
    com::SafeArrayAccessData(tablica, &dane);
    std::vector<com::Variant> wynik;
    const auto* elementy = static_cast<const VARIANT*>(dane);
    for (std::int64_t i = 0; i <= static_cast<std::int64_t>(doG) - od; ++i) {
        com::Variant kopia;
        com::VariantCopy(kopia.get(), &elementy[i]);
        wynik.push_back(std::move(kopia));
    }
    com::SafeArrayUnaccessData(tablica);
    return wynik;
}

// A data packet given as a byte array or as a text; Empty or Null is no packet.
std::string TekstPakietu(const VARIANT& v) {
    const VARIANT& w = Wskazany(v);
    if (w.vt == com::VT_EMPTY || w.vt == com::VT_NULL) return {};
    if (w.vt == com::VT_BSTR) return text::utf16ToCp1250(com::bstrView(w.bstrVal));
    com::SAFEARRAY* tablica = nullptr;
    if (w.vt == (com::VT_ARRAY | com::VT_UI1)) tablica = w.parray;
    else if (w.vt == (com::VT_ARRAY | com::VT_UI1 | com::VT_BYREF) && w.pparray) tablica = *w.pparray;
    if (!tablica || com::SafeArrayGetDim(tablica) != 1)
        throw std::runtime_error(std::string("Could not convert variant of type (") + com::vartypeName(w.vt) +
                                 ") into type (Array Byte)");
    com::LONG od = 0, doG = -1;
    com::SafeArrayGetLBound(tablica, 1, &od);
    com::SafeArrayGetUBound(tablica, 1, &doG);
    void* dane = nullptr;
    com::SafeArrayAccessData(tablica, &dane);
    std::string pakiet(static_cast<const char*>(dane), static_cast<std::size_t>(static_cast<std::int64_t>(doG) - od + 1));
    com::SafeArrayUnaccessData(tablica);
    return pakiet;
}

// Parameter values as a caller sends them: Empty or Null for none, else an
// array of parameters, each an array whose first two elements are the
// name and the value (the form AS_GetParams answers).
WartosciParametrow WartosciZWariantu(const VARIANT* parametry) {
    WartosciParametrow wynik;
    if (!parametry) return wynik;
    const VARIANT& w = Wskazany(*parametry);
    if (w.vt == com::VT_EMPTY || w.vt == com::VT_NULL) return wynik;
    for (const com::Variant& parametr : Elementy(w)) {
        std::vector<com::Variant> pola = Elementy(*parametr.get());
        if (pola.size() < 2 || pola[0]->vt != com::VT_BSTR) throw std::runtime_error("Invalid parameter list");
        wynik.emplace_back(text::utf16ToCp1250(com::bstrView(pola[0]->bstrVal)), com::valueFromVariant(*pola[1].get()));
    }
    return wynik;
}

// The variant type of a parameter's value.
com::LONG TypDanych(ado::ParamType t) {
    switch (t) {
    case ado::ParamType::Integer: return com::VT_I4;
    case ado::ParamType::Decimal: return com::VT_R8;
    case ado::ParamType::Money: return com::VT_CY;
    case ado::ParamType::DateTime: return com::VT_DATE;
    case ado::ParamType::Bit: return com::VT_BOOL;
    default: return com::VT_BSTR;
    }
}

// 1 input, 2 output, 3 input and output, 4 return value.
com::LONG Kierunek(ado::Direction d) {
    switch (d) {
    case ado::Direction::Input: return 1;
    case ado::Direction::Output: return 2;
    case ado::Direction::InputOutput: return 3;
    default: return 4;
    }
}

// The parameters as an array of arrays: name, value, value type, direction, size.
VARIANT WariantParametrow(const std::vector<ParametrDostawcy>& parametry) {
    std::vector<VARIANT> lista;
    try {
        for (const ParametrDostawcy& p : parametry) {
            std::vector<VARIANT> pola{com::makeBstr(text::cp1250ToUtf16(p.opis.name)), com::variantFromValue(p.wartosc),
                                      com::makeI4(TypDanych(p.opis.type)), com::makeI4(Kierunek(p.opis.direction)),
                                      com::makeI4(p.opis.size)};
            lista.push_back(TablicaWariantow(pola));
        }
    } catch (...) {
        for (VARIANT& v : lista) com::VariantClear(&v);
        throw;
    }
    return TablicaWariantow(lista);
}

// Puts a new value into an [out] or [in, out] variant, freeing what it held.
void Zapisz(VARIANT* cel, VARIANT wartosc) {
    com::VariantClear(cel);
    *cel = wartosc;
}

}  // namespace

template <class Praca>
HRESULT KsiegowanieObiekt::operacja(Praca&& praca) {
    if (HRESULT hr = checkApartment(); com::failed(hr)) return hr;
    try {
        praca();
        return com::S_OK;
    } catch (const std::exception& e) {
        return ZglosBlad(e.what(), com::E_UNEXPECTED);
    } catch (...) {
        return ZglosBlad("Unknown exception", com::E_UNEXPECTED);
    }
}

HRESULT KsiegowanieObiekt::AS_ApplyUpdates(BSTR ProviderName, VARIANT Delta, LONG MaxErrors, LONG* ErrorCount,
                                           VARIANT* /*OwnerData*/, VARIANT* Result) {
    if (!ErrorCount || !Result) return com::E_POINTER;
    return operacja([&] {
        DostawcaWedlugNazwy(*modul_, text::utf16ToCp1250(com::bstrView(ProviderName)));
        // Nothing is resolved: every change of the delta is refused and the
        // delta comes back as the rows in error.
        const std::string delta = TekstPakietu(Delta);
        *ErrorCount = OdrzucZmiany(delta, MaxErrors);
        Zapisz(Result, *ErrorCount ? TablicaBajtow(delta) : com::makeEmpty());
    });
}

HRESULT KsiegowanieObiekt::AS_GetRecords(BSTR ProviderName, LONG Count, LONG* RecsOut, LONG /*Options*/,
                                         BSTR CommandText, VARIANT* Params, VARIANT* /*OwnerData*/, VARIANT* Result) {
    if (!RecsOut || !Result) return com::E_POINTER;
    return operacja([&] {
        const TDataSetProvider& dostawca =
            DostawcaWedlugNazwy(*modul_, text::utf16ToCp1250(com::bstrView(ProviderName)));
        // The providers run their own procedure only: a caller's command
        // text would change what the database does.
        if (!com::bstrView(CommandText).empty()) throw std::runtime_error("CommandText changes are not allowed");
        int wyslane = 0;
        const std::string pakiet = RekordyDostawcy(*modul_, dostawca, WartosciZWariantu(Params), Count, wyslane);
        *RecsOut = wyslane;
        Zapisz(Result, TablicaBajtow(pakiet));
    });
}

HRESULT KsiegowanieObiekt::AS_DataRequest(BSTR ProviderName, VARIANT /*Data*/, VARIANT* Result) {
    if (!Result) return com::E_POINTER;
    return operacja([&] {
        // No provider answers data requests of its own.
        DostawcaWedlugNazwy(*modul_, text::utf16ToCp1250(com::bstrView(ProviderName)));
        Zapisz(Result, com::makeEmpty());
    });
}

HRESULT KsiegowanieObiekt::AS_GetProviderNames(VARIANT* Result) {
    if (!Result) return com::E_POINTER;
    return operacja([&] {
        std::vector<VARIANT> nazwy;
        for (const auto& nazwa : modul_->NazwyDostawcow()) nazwy.push_back(com::makeBstr(text::cp1250ToUtf16(nazwa)));
        Zapisz(Result, TablicaWariantow(nazwy));
    });
}

HRESULT KsiegowanieObiekt::AS_GetParams(BSTR ProviderName, VARIANT* /*OwnerData*/, VARIANT* Result) {
    if (!Result) return com::E_POINTER;
    return operacja([&] {
        const TDataSetProvider& dostawca =
            DostawcaWedlugNazwy(*modul_, text::utf16ToCp1250(com::bstrView(ProviderName)));
        Zapisz(Result, WariantParametrow(ParametryDostawcy(dostawca)));
    });
}

HRESULT KsiegowanieObiekt::AS_RowRequest(BSTR ProviderName, VARIANT /*Row*/, LONG /*RequestType*/,
                                         VARIANT* /*OwnerData*/, VARIANT* Result) {
    if (!Result) return com::E_POINTER;
    return operacja([&] {
        // A provider over a stored procedure has no key to refresh a row by
        // and no detail datasets: the answer is empty.
        DostawcaWedlugNazwy(*modul_, text::utf16ToCp1250(com::bstrView(ProviderName)));
        Zapisz(Result, com::makeEmpty());
    });
}

HRESULT KsiegowanieObiekt::AS_Execute(BSTR ProviderName, BSTR CommandText, VARIANT* Params, VARIANT* /*OwnerData*/) {
    return operacja([&] {
        const TDataSetProvider& dostawca =
            DostawcaWedlugNazwy(*modul_, text::utf16ToCp1250(com::bstrView(ProviderName)));
        if (!com::bstrView(CommandText).empty()) throw std::runtime_error("CommandText changes are not allowed");
        std::vector<ParametrDostawcy> po = WykonajDostawce(*modul_, dostawca, WartosciZWariantu(Params));
        if (Params) Zapisz(Params, WariantParametrow(po));
    });
}

}  // namespace dravolen::service
