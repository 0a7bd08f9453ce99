// Reading the catalogue table into components, and looking components up.
#include "service/katalog/katalog_procedur.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/ado/param_values.h"
#include "service/katalog/tabela_procedur.h"

namespace dravolen::service {

namespace {

using ado::FieldSpec;
using ado::FieldType;

constexpr int kDlugoscTekstuGuid = 38;

// The result is a view into the caller's buffer, so it must not outlive that text. The cast
// matters because std::isspace is undefined for negative char values.
std::string_view Przytnij(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// substr clamps the length, so a text shorter than the prefix compares unequal instead of
// throwing.
bool ZaczynaSieOd(std::string_view s, std::string_view przedrostek) {
    return s.substr(0, przedrostek.size()) == przedrostek;
}

bool JestIdentyfikatorem(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The whole text must be a non-negative int: "30s" stops before the end, "-1" parses but is
// refused, and an overflow sets ec. All of these give nullopt, as does an empty text.
std::optional<int> Liczba(std::string_view s) {
    int wartosc = 0;
    const auto* koniec = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), koniec, wartosc);
    if (s.empty() || ec != std::errc() || ptr != koniec || wartosc < 0) return std::nullopt;
    return wartosc;
}

// Splits at the separator outside parentheses, so that "dec(18,2)" stays whole.
std::vector<std::string_view> Podziel(std::string_view s, char separator) {
    // Empty parts are kept, so a line ending in "|" still yields its fourth field as an empty
    // parameter list, and an empty text yields one empty part.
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

// Parses one line; failures throw a plain message that the caller places.
class CzytnikWiersza {
public:
    // The parts are views into wiersz, but the component copies them into its own strings and can
    // outlive the catalogue text.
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
        std::vector<ado::ParamSpec> lista;
        try {
            // A bad parameter list is rethrown as BladKatalogu, because WczytajKatalog adds the
            // line number to that type only.
            lista = ado::parseParamList(pola[3]);
        } catch (const std::invalid_argument& e) {
            Blad(e.what());
        }
        k.parametry.reserve(lista.size() + 1);
        k.parametry.push_back(ado::returnValueParam());
        for (auto& p : lista) k.parametry.push_back(std::move(p));
        bool saWiersze = false, bylNiewywolywany = false;
        for (std::size_t i = 4; i < pola.size(); ++i) {
            // The optional fields may come in either order but once each; a repeated one falls
            // through to the "unexpected field" error.
            if (ZaczynaSieOd(pola[i], "rows:") && !saWiersze) {
                saWiersze = true;
                // "rows:" with nothing after it gives one empty part, which Pole refuses, so a
                // component with this field has at least one row field and ZwracaWiersze() holds.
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

    static FieldSpec Pole(std::string_view opis) {
        auto nawias = opis.find(" (");
        // An empty text finds no " (" and is refused before back() is reached, which would be
        // undefined on it.
        if (nawias == std::string_view::npos || opis.back() != ')')
            Blad("invalid row field '" + std::string(opis) + "'");
        FieldSpec f;
        f.name = opis.substr(0, nawias);
        if (!JestIdentyfikatorem(f.name)) Blad("invalid row field '" + std::string(opis) + "'");
        // For "NAZWA (text 20)" nawias is 5 and the length 15, so the kind starts at 7 and takes
        // 15 - 5 - 3 = 7 characters: "text 20".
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

    // Parameter names are compared as the database compares them, without
    // case; each name is folded once (the catalogue is read at every start).
    static void SprawdzPowtorzenia(const KomponentProcedury& k) {
        std::unordered_set<std::string> nazwy;
        for (const auto& p : k.parametry)
            if (!nazwy.insert(BezWielkosciLiter(p.name)).second) Blad("parameter " + p.name + " listed twice");
        // Parameters and row fields are separate sets of names, so only repeats within one of them
        // count.
        nazwy.clear();
        for (const auto& w : k.wiersze)
            if (!nazwy.insert(BezWielkosciLiter(w.name)).second) Blad("row field " + w.name + " listed twice");
    }
};

// The index holds views of the names and pointers to the elements of komponenty, so that vector
// must not change once indexed, and a copied Katalog would still point into the original.
struct Katalog {
    std::vector<KomponentProcedury> komponenty;
    std::unordered_map<std::string_view, const KomponentProcedury*> wgNazwy;

    Katalog() : komponenty(WczytajKatalog(TabelaProcedur())) {
        for (const auto& k : komponenty) wgNazwy.emplace(k.nazwa, &k);
    }
};

const Katalog& JedynyKatalog() {
    // Built once, on the first call, even with several threads. If the table is malformed the
    // constructor throws, the static stays unbuilt and the next call tries again.
    static const Katalog katalog;
    return katalog;
}

}  // namespace

std::vector<KomponentProcedury> WczytajKatalog(std::string_view tekst) {
    std::vector<KomponentProcedury> komponenty;
    std::unordered_map<std::string, int> wierszeNazw;
    int numer = 0;
    // With "a\n" the second pass starts at 2, equal to the size, and reads an empty last line;
    // poczatek then becomes 3 and the loop ends.
    for (std::size_t poczatek = 0; poczatek <= tekst.size();) {
        ++numer;
        auto koniec = std::min(tekst.find('\n', poczatek), tekst.size());
        auto wiersz = Przytnij(tekst.substr(poczatek, koniec - poczatek));
        poczatek = koniec + 1;
        // Skipped lines have already been counted, so numer matches the line in the text.
        if (wiersz.empty() || wiersz.front() == '#') continue;
        auto nazwa = std::string(Przytnij(wiersz.substr(0, wiersz.find('|'))));
        try {
            komponenty.push_back(CzytnikWiersza().Czytaj(wiersz));
        } catch (const BladKatalogu& e) {
            throw BladKatalogu("stored-procedure catalogue, line " + std::to_string(numer) + " (" + nazwa +
                               "): " + e.what());
        }
        // Names are compared with case here, unlike parameter names. A repeated name leaves the
        // first entry in place, so miejsce gives the line of the earlier declaration.
        auto [miejsce, nowa] = wierszeNazw.emplace(nazwa, numer);
        if (!nowa)
            throw BladKatalogu("stored-procedure catalogue, line " + std::to_string(numer) + " (" + nazwa +
                               "): component already declared on line " + std::to_string(miejsce->second));
    }
    return komponenty;
}

const std::vector<KomponentProcedury>& KatalogProcedur() { return JedynyKatalog().komponenty; }

// The reference stays valid until the static catalogue is destroyed at process exit.
// TKsiegowanie::sp turns the out_of_range into a DatabaseError.
const KomponentProcedury& ZnajdzKomponent(std::string_view nazwa) {
    const auto& indeks = JedynyKatalog().wgNazwy;
    auto it = indeks.find(nazwa);
    if (it == indeks.end())
        throw std::out_of_range("stored-procedure catalogue has no component '" + std::string(nazwa) + "'");
    return *it->second;
}

}  // namespace dravolen::service
