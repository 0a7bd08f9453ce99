// Reading the catalogue table into components, and looking components up.
#include "service/katalog/katalog_procedur.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "service/katalog/tabela_procedur.h"

namespace dravolen::service {

namespace {

using ado::Direction;
using ado::FieldSpec;
using ado::FieldType;
using ado::ParamSpec;
using ado::ParamType;

constexpr int kPrecyzjaKursu = 19;  // dec(19): the database's currency type
constexpr int kSkalaKursu = 4;
constexpr int kMaksPrecyzja = 38;
constexpr int kDlugoscTekstuGuid = 38;

std::string_view Przytnij(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool ZaczynaSieOd(std::string_view s, std::string_view przedrostek) {
    return s.substr(0, przedrostek.size()) == przedrostek;
}

bool JestIdentyfikatorem(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::optional<int> Liczba(std::string_view s) {
    int wartosc = 0;
    const auto* koniec = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), koniec, wartosc);
    if (s.empty() || ec != std::errc() || ptr != koniec || wartosc < 0) return std::nullopt;
    return wartosc;
}

// Splits at the separator outside parentheses, so that "dec(18,2)" stays whole.
std::vector<std::string_view> Podziel(std::string_view s, char separator) {
    std::vector<std::string_view> czesci;
    int glebokosc = 0;
    std::size_t poczatek = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') ++glebokosc;
        if (s[i] == ')') --glebokosc;
        if (s[i] == separator && glebokosc == 0) {
            czesci.push_back(Przytnij(s.substr(poczatek, i - poczatek)));
            poczatek = i + 1;
        }
    }
    czesci.push_back(Przytnij(s.substr(poczatek)));
    return czesci;
}

std::string BezWielkosciLiter(std::string_view s) {
    std::string wynik(s);
    for (char& c : wynik) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return wynik;
}

// The argument of "name(...)", or nothing when the text has another form.
std::optional<std::string_view> Argument(std::string_view typ, std::string_view nazwa) {
    if (!ZaczynaSieOd(typ, nazwa) || typ.size() < nazwa.size() + 2) return std::nullopt;
    if (typ[nazwa.size()] != '(' || typ.back() != ')') return std::nullopt;
    return typ.substr(nazwa.size() + 1, typ.size() - nazwa.size() - 2);
}

// Parses one line; failures throw a plain message that the caller places.
class CzytnikWiersza {
public:
    KomponentProcedury Czytaj(std::string_view wiersz) {
        auto pola = Podziel(wiersz, '|');
        if (pola.size() < 4) Blad("expected \"name | procedure | time-out | parameters\"");
        KomponentProcedury k;
        if (!JestIdentyfikatorem(pola[0])) Blad("invalid component name '" + std::string(pola[0]) + "'");
        k.nazwa = pola[0];
        if (!JestIdentyfikatorem(pola[1])) Blad("invalid procedure name '" + std::string(pola[1]) + "'");
        k.procedura = pola[1];
        auto limit = Liczba(pola[2]);
        if (!limit) Blad("invalid time-out '" + std::string(pola[2]) + "'");
        k.limitCzasu = *limit;
        k.parametry.push_back({"@RETURN_VALUE", ParamType::Integer, 0, 0, Direction::ReturnValue});
        if (!pola[3].empty()) {
            for (auto p : Podziel(pola[3], ',')) k.parametry.push_back(Parametr(p));
        }
        bool saWiersze = false, bylNiewywolywany = false;
        for (std::size_t i = 4; i < pola.size(); ++i) {
            if (ZaczynaSieOd(pola[i], "rows:") && !saWiersze) {
                saWiersze = true;
                for (auto p : Podziel(pola[i].substr(5), ',')) k.wiersze.push_back(Pole(p));
            } else if (pola[i] == "never called" && !bylNiewywolywany) {
                bylNiewywolywany = true;
                k.wywolywany = false;
            } else {
                Blad("unexpected field '" + std::string(pola[i]) + "'");
            }
        }
        SprawdzPowtorzenia(k);
        return k;
    }

private:
    [[noreturn]] static void Blad(const std::string& tekst) { throw BladKatalogu(tekst); }

    static ParamSpec Parametr(std::string_view opis) {
        auto slowa = Podziel(opis, ' ');
        slowa.erase(std::remove(slowa.begin(), slowa.end(), std::string_view{}), slowa.end());
        if (slowa.size() < 2 || slowa.size() > 3 || slowa[0].size() < 2 || slowa[0][0] != '@' ||
            !JestIdentyfikatorem(slowa[0].substr(1)))
            Blad("invalid parameter '" + std::string(opis) + "'");
        ParamSpec p;
        p.name = slowa[0];
        UstawTyp(p, slowa[1]);
        if (slowa.size() == 3) {
            if (slowa[2] == "io") p.direction = Direction::InputOutput;
            else if (slowa[2] == "out") p.direction = Direction::Output;
            else Blad("invalid direction '" + std::string(slowa[2]) + "' of " + p.name);
        }
        return p;
    }

    static void UstawTyp(ParamSpec& p, std::string_view typ) {
        auto niepoprawny = [&]() { Blad("invalid type '" + std::string(typ) + "' of " + p.name); };
        if (typ == "int") {
            p.type = ParamType::Integer;
        } else if (typ == "guid") {
            p.type = ParamType::Guid;
        } else if (typ == "datetime") {
            p.type = ParamType::DateTime;
        } else if (typ == "bit") {
            p.type = ParamType::Bit;
        } else if (auto arg = Argument(typ, "dec")) {
            auto czesci = Podziel(*arg, ',');
            auto precyzja = Liczba(czesci[0]);
            auto skala = czesci.size() == 2 ? Liczba(czesci[1]) : std::optional<int>(0);
            if (czesci.size() > 2 || !precyzja || !skala || *precyzja < 1 || *precyzja > kMaksPrecyzja ||
                *skala > *precyzja)
                niepoprawny();
            bool kurs = *precyzja == kPrecyzjaKursu && czesci.size() == 1;
            p.type = kurs ? ParamType::Money : ParamType::Decimal;
            p.size = *precyzja;
            p.scale = kurs ? kSkalaKursu : *skala;
        } else if (auto argTekstu = Argument(typ, "str")) {
            p.type = ParamType::String;
            p.size = Rozmiar(*argTekstu, ado::kStrMax, niepoprawny);
        } else if (auto argUnicode = Argument(typ, "wstr")) {
            p.type = ParamType::WString;
            p.size = Rozmiar(*argUnicode, ado::kWStrMax, niepoprawny);
        } else {
            niepoprawny();
        }
    }

    template <class Niepoprawny>
    static std::int32_t Rozmiar(std::string_view arg, std::int32_t maks, Niepoprawny niepoprawny) {
        if (arg == "max") return maks;
        auto n = Liczba(arg);
        if (!n || *n < 1) niepoprawny();
        return *n;
    }

    static FieldSpec Pole(std::string_view opis) {
        auto nawias = opis.find(" (");
        if (nawias == std::string_view::npos || opis.back() != ')')
            Blad("invalid row field '" + std::string(opis) + "'");
        FieldSpec f;
        f.name = opis.substr(0, nawias);
        if (!JestIdentyfikatorem(f.name)) Blad("invalid row field '" + std::string(opis) + "'");
        auto rodzaj = opis.substr(nawias + 2, opis.size() - nawias - 3);
        if (rodzaj == "GUID text") {
            f.type = FieldType::Guid;
            f.size = kDlugoscTekstuGuid;
        } else if (rodzaj == "date-time") {
            f.type = FieldType::DateTime;
        } else if (rodzaj == "memo") {
            f.type = FieldType::Memo;
        } else if (auto n = ZaczynaSieOd(rodzaj, "text ") ? Liczba(rodzaj.substr(5)) : std::nullopt; n && *n > 0) {
            f.type = FieldType::String;
            f.size = *n;
        } else {
            Blad("invalid kind '" + std::string(rodzaj) + "' of row field " + f.name);
        }
        return f;
    }

    // Parameter names are compared as the database compares them, without case.
    static void SprawdzPowtorzenia(const KomponentProcedury& k) {
        for (std::size_t i = 0; i < k.parametry.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (BezWielkosciLiter(k.parametry[i].name) == BezWielkosciLiter(k.parametry[j].name))
                    Blad("parameter " + k.parametry[i].name + " listed twice");
        for (std::size_t i = 0; i < k.wiersze.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (BezWielkosciLiter(k.wiersze[i].name) == BezWielkosciLiter(k.wiersze[j].name))
                    Blad("row field " + k.wiersze[i].name + " listed twice");
    }
};

struct Katalog {
    std::vector<KomponentProcedury> komponenty;
    std::unordered_map<std::string_view, const KomponentProcedury*> wgNazwy;

    Katalog() : komponenty(WczytajKatalog(TabelaProcedur())) {
        for (const auto& k : komponenty) wgNazwy.emplace(k.nazwa, &k);
    }
};

const Katalog& JedynyKatalog() {
    static const Katalog katalog;
    return katalog;
}

}  // namespace

std::vector<KomponentProcedury> WczytajKatalog(std::string_view tekst) {
    std::vector<KomponentProcedury> komponenty;
    std::unordered_map<std::string, int> wierszeNazw;
    int numer = 0;
    for (std::size_t poczatek = 0; poczatek <= tekst.size();) {
        ++numer;
        auto koniec = std::min(tekst.find('\n', poczatek), tekst.size());
        auto wiersz = Przytnij(tekst.substr(poczatek, koniec - poczatek));
        poczatek = koniec + 1;
        if (wiersz.empty() || wiersz.front() == '#') continue;
        auto nazwa = std::string(Przytnij(wiersz.substr(0, wiersz.find('|'))));
        try {
            komponenty.push_back(CzytnikWiersza().Czytaj(wiersz));
        } catch (const BladKatalogu& e) {
            throw BladKatalogu("stored-procedure catalogue, line " + std::to_string(numer) + " (" + nazwa +
                               "): " + e.what());
        }
        auto [miejsce, nowa] = wierszeNazw.emplace(nazwa, numer);
        if (!nowa)
            throw BladKatalogu("stored-procedure catalogue, line " + std::to_string(numer) + " (" + nazwa +
                               "): component already declared on line " + std::to_string(miejsce->second));
    }
    return komponenty;
}

const std::vector<KomponentProcedury>& KatalogProcedur() { return JedynyKatalog().komponenty; }

const KomponentProcedury& ZnajdzKomponent(std::string_view nazwa) {
    const auto& indeks = JedynyKatalog().wgNazwy;
    auto it = indeks.find(nazwa);
    if (it == indeks.end())
        throw std::out_of_range("stored-procedure catalogue has no component '" + std::string(nazwa) + "'");
    return *it->second;
}

}  // namespace dravolen::service
