#pragma once
// Calling an interface method by name through IDispatch, as a script
// client does: the arguments by parameter name (each converted to the
// parameter's declared type; an absent one is the empty value of its type,
// Null for a VARIANT), the answer as the values of every [out] and
// [in, out] parameter and wynik.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/com/variant_value.h"
#include "platform/text/codepage.h"
#include "service/interface/ksiegowanie_interfejs.h"
#include "server/obiekt_ksiegowania.h"

namespace dravolen::testing {

struct Wywolanie {
    com::HRESULT hr = 0;
    int wynik = 0;
    std::string blad;                    // the error text out parameter, UTF-8
    std::string bladCom;                 // the error object's text of a failed call, UTF-8
    std::map<std::string, Value> wyjscia;  // [out] and [in, out] parameters by name
    // The [in, out] texts given by reference that came back as the very
    // string the caller gave.
    std::set<std::string> teSameTeksty;
};

inline com::VARIANT wartoscTypu(com::VARTYPE typ, const Value* v) {
    com::VARIANT out;
    com::VariantInit(&out);
    switch (typ) {
        case com::VT_BSTR:
            out.vt = com::VT_BSTR;
            out.bstrVal = com::allocBstr(v ? v->asWString() : std::u16string());
            break;
        case com::VT_I4:
            out.vt = com::VT_I4;
            out.lVal = v ? v->asInt32() : 0;
            break;
        case com::VT_DATE:
            out.vt = com::VT_DATE;
            out.date = v ? v->asDate().days : 0;
            break;
        case com::VT_CY:
            out.vt = com::VT_CY;
            out.cyVal.int64 = v ? v->asCurrency().scaled : 0;
            break;
        case com::VT_VARIANT:
            out = com::variantFromValue(v ? *v : Value());
            break;
        default: throw std::logic_error("a parameter type the helper does not fill");
    }
    return out;
}

// How a caller hands an [in, out] parameter over: by reference (the
// default), by value, or not at all (omitted, as DISP_E_PARAMNOTFOUND).
enum class Przekazanie { PrzezReferencje, PrzezWartosc, Pominiety };

inline Wywolanie wywolaj(service::KsiegowanieObiekt* object, const std::string& metoda,
                         const std::map<std::string, Value>& argumenty,
                         const std::map<std::string, Przekazanie>& przekazanie = {}) {
    const com::MethodDescription* opis = service::IKsiegowanie::description().findByName(std::string_view(metoda));
    if (!opis) throw std::logic_error("no method " + metoda);
    for (const auto& [nazwa, wartosc] : argumenty)
        if (opis->paramIndex(text::utf8ToUtf16(nazwa)) < 0) throw std::logic_error(metoda + " has no " + nazwa);
    const std::size_t n = opis->dispatchParamCount();
    std::vector<com::VARIANT> wartosci(n), przekazane(n);
    for (std::size_t i = 0; i < n; ++i) {
        const com::ParamDescription& p = opis->params[i];
        auto it = argumenty.find(p.name);
        wartosci[i] = wartoscTypu(p.baseType(), it == argumenty.end() ? nullptr : &it->second);
        auto jak = przekazanie.find(p.name);
        if (jak != przekazanie.end() && jak->second == Przekazanie::Pominiety) {
            przekazane[n - 1 - i].vt = com::VT_ERROR;
            przekazane[n - 1 - i].scode = com::DISP_E_PARAMNOTFOUND;
        } else if (p.direction == com::ParamDirection::In ||
                   (jak != przekazanie.end() && jak->second == Przekazanie::PrzezWartosc))
            przekazane[n - 1 - i] = wartosci[i];
        else if (p.baseType() == com::VT_VARIANT)
            przekazane[n - 1 - i] = com::makeByRef(com::VT_VARIANT, &wartosci[i]);
        else
            przekazane[n - 1 - i] = com::makeByRef(p.baseType(), &wartosci[i].lVal);
    }
    std::u16string nazwa = text::utf8ToUtf16(metoda);
    com::OLECHAR* nazwy[] = {nazwa.data()};
    com::DISPID dispid = 0;
    Wywolanie w;
    w.hr = object->GetIDsOfNames(com::IID_NULL, nazwy, 1, 0, &dispid);
    if (com::failed(w.hr)) return w;
    std::vector<com::BSTR> dane(n, nullptr);
    for (std::size_t i = 0; i < n; ++i)
        if (przekazane[n - 1 - i].vt == (com::VT_BSTR | com::VT_BYREF)) dane[i] = wartosci[i].bstrVal;
    com::DISPPARAMS params{przekazane.data(), nullptr, static_cast<com::UINT>(n), 0};
    com::VARIANT wynik;
    com::VariantInit(&wynik);
    com::EXCEPINFO excep{};
    com::UINT argErr = 0;
    w.hr = object->Invoke(dispid, com::IID_NULL, 0, com::DISPATCH_METHOD, &params, &wynik, &excep, &argErr);
    if (com::failed(w.hr)) {
        if (excep.bstrDescription) w.bladCom = text::utf16ToUtf8(com::bstrView(excep.bstrDescription));
    } else {
        w.wynik = wynik.lVal;
        bool bladZnaleziony = false;
        for (std::size_t i = 0; i < n; ++i) {
            const com::ParamDescription& p = opis->params[i];
            if (p.direction == com::ParamDirection::In) continue;
            Value v = com::valueFromVariant(wartosci[i]);
            if (p.baseType() == com::VT_BSTR && p.direction == com::ParamDirection::Out && !bladZnaleziony) {
                w.blad = text::utf16ToUtf8(v.asWString());
                bladZnaleziony = true;
            }
            w.wyjscia[p.name] = v;
            if (dane[i] && wartosci[i].bstrVal == dane[i]) w.teSameTeksty.insert(p.name);
        }
    }
    com::clearExcepInfo(&excep);
    for (auto& v : wartosci) com::VariantClear(&v);
    com::VariantClear(&wynik);
    return w;
}

}  // namespace dravolen::testing
