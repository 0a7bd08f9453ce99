#pragma once
// Posted sales invoices of the demo database, and the calls of the methods
// that work on them: what the caller gets back and what reached the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/datasets/client_dataset.h"
#include "tests/sprzedaz/sprzedaz_fixture.h"

namespace dravolen::testing {

// The answer of a call: its COM result, wynik, the error text and the
// returned packet (UTF-8), and the error object's text of a failed call.
struct Wynik {
    com::HRESULT hr = 0;
    int wynik = 12345;
    std::string blad;
    std::string dane;
    std::string bladCom;
};

// An [in, out] text of a call: the caller's value in, the method's out.
class InOutText {
public:
    explicit InOutText(const std::string& utf8) : b_(com::allocBstr(text::utf8ToUtf16(utf8))) {}
    ~InOutText() { com::SysFreeString(b_); }
    InOutText(const InOutText&) = delete;
    InOutText& operator=(const InOutText&) = delete;
    com::BSTR* operator&() { return &b_; }
    std::string str() const { return text::utf16ToUtf8(com::bstrView(b_)); }

private:
    com::BSTR b_;
};

inline void zakoncz(Wynik& w, com::HRESULT hr, com::LONG wynik) {
    w.hr = hr;
    w.wynik = wynik;
    if (com::failed(hr)) {
        com::ErrorDetails err;
        if (com::takeErrorInfo(err)) w.bladCom = text::utf16ToUtf8(err.description);
    }
}

// A packet's rows read back: each row's fields by name as the packet holds them.
struct Wiersze {
    std::vector<std::string> pola;
    std::vector<std::vector<Value>> wiersze;
    const Value& pole(size_t wiersz, const std::string& nazwa) const {
        for (size_t i = 0; i < pola.size(); ++i)
            if (pola[i] == nazwa) return wiersze.at(wiersz).at(i);
        throw std::out_of_range(nazwa);
    }
};

inline Wiersze czytaj(const std::string& utf8) {
    datasets::TClientDataSet cds;
    cds.LoadFromXml(text::utf8ToCp1250(utf8));
    Wiersze w;
    for (const auto& f : cds.Fields()) w.pola.push_back(f.name);
    for (cds.First(); !cds.Eof(); cds.Next()) {
        std::vector<Value> row;
        for (int i = 0; i < cds.FieldCount(); ++i) row.push_back(cds.FieldValue(i));
        w.wiersze.push_back(std::move(row));
    }
    return w;
}

class FakturyTest : public SprzedazTest {
protected:
    // Posts a domestic register under the key and answers its identifier.
    Value zaksieguj(const std::string& klucz, const std::string& transakcja = "FV/1/2026") {
        Rejestr r;
        r.klucz = klucz;
        r.transakcja = transakcja;
        Odpowiedz o = wyslij(r);
        EXPECT_EQ(o.wynik, 0) << o.blad;
        return o.idRejestru;
    }

    // The commands and the calls of the named procedures, in order: a
    // command by what it did (BEGIN, COMMIT, ROLLBACK, NONE), a call by name.
    std::vector<std::string> przebieg(const std::vector<std::string>& procedury) {
        std::vector<std::string> out;
        for (const auto& e : control().journal()) {
            if (e.kind == "command") out.push_back(e.op);
            for (const auto& p : procedury)
                if (e.kind == "call" && text::equalsNoCase(e.name, p)) out.push_back(e.name);
        }
        return out;
    }
};

}  // namespace dravolen::testing
