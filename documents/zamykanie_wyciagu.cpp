#include "documents/zamykanie_wyciagu.h"

#include "platform/com/guid.h"
#include "platform/text/codepage.h"

namespace dravolen::documents {

bool TaSamaOperacja(const std::string& a, const std::string& b) {
    com::GUID ga, gb;
    if (com::parseGuid(a, ga) && com::parseGuid(b, gb)) return ga == gb;
    return a == b;
}

std::string KluczOperacji(const std::string& id) {
    com::GUID g;
    return com::parseGuid(id, g) ? com::formatGuid(g) : id;
}

Currency Suma(Currency a, Currency b) {
    Currency c;
    if (__builtin_add_overflow(a.scaled, b.scaled, &c.scaled)) throw std::overflow_error("Currency overflow");
    return c;
}

void DodajDoSum(SumyWyciagu& sumy, const KsiegowanieWyciagu& k) {
    if (k.anulowane) return;
    sumy.wn = Suma(sumy.wn, k.wn);
    sumy.ma = Suma(sumy.ma, k.ma);
}

SumyWyciagu Zsumuj(std::span<const KsiegowanieWyciagu> ksiegowania) {
    SumyWyciagu s;
    for (const KsiegowanieWyciagu& k : ksiegowania) DodajDoSum(s, k);
    return s;
}

namespace {

std::size_t skrot(const std::string& klucz) { return std::hash<std::string>{}(klucz); }

}  // namespace

std::size_t GrupowanieOperacji::Dodaj(const KsiegowanieWyciagu& k) {
    if (k.idOperacji.empty())
        throw BrakOperacji(text::utf8ToCp1250("Księgowanie ") + k.idKsiegowania +
                           text::utf8ToCp1250(" nie należy do żadnej operacji bankowej"));
    const std::string klucz = KluczOperacji(k.idOperacji);
    const std::size_t h = skrot(klucz);
    std::size_t miejsce = operacje_.size();
    for (auto [m, koniec] = miejsca_.equal_range(h); m != koniec; ++m)
        if (KluczOperacji(operacje_[m->second].IdOperacji) == klucz) {
            miejsce = m->second;
            break;
        }
    if (miejsce == operacje_.size()) {
        service::TZamykanieWB rekord{};
        rekord.IdOperacji = k.idOperacji;
        rekord.SymbolMPK = k.mpk;
        operacje_.push_back(std::move(rekord));
        miejsca_.emplace(h, miejsce);
    }
    service::TZamykanieWB& operacja = operacje_[miejsce];
    operacja.IdOstatniegoKsiegowania = k.idKsiegowania;
    ++operacja.LiczbaKsiegowan;
    if (!k.anulowane) {
        operacja.KwotaWN = Suma(operacja.KwotaWN, k.wn);
        operacja.KwotaMA = Suma(operacja.KwotaMA, k.ma);
    }
    return miejsce;
}

service::ListaTZamykanieWB PogrupujOperacje(std::span<const KsiegowanieWyciagu> ksiegowania) {
    GrupowanieOperacji g;
    for (const KsiegowanieWyciagu& k : ksiegowania) g.Dodaj(k);
    return std::move(g).Wynik();
}

IndeksOperacji::IndeksOperacji(const service::ListaTZamykanieWB& operacje) {
    operacje_.reserve(operacje.size());
    // The first record of a key is the one found.
    for (const auto& o : operacje)
        if (!Operacja(o.IdOperacji)) operacje_.emplace(skrot(KluczOperacji(o.IdOperacji)), &o);
}

const service::TZamykanieWB* IndeksOperacji::Operacja(const std::string& idOperacji) const {
    const std::string klucz = KluczOperacji(idOperacji);
    for (auto [o, koniec] = operacje_.equal_range(skrot(klucz)); o != koniec; ++o)
        if (KluczOperacji(o->second->IdOperacji) == klucz) return o->second;
    return nullptr;
}

std::vector<KsiegowanieZamykajace> KsiegowaniaZamykajace(const service::ListaTZamykanieWB& operacje,
                                                         const SumyWyciagu& sumy, bool kazdaOperacja,
                                                         const std::string& mpz,
                                                         const std::function<std::string()>& nowyIdentyfikator) {
    std::vector<KsiegowanieZamykajace> wynik;
    const Currency zero{};
    if (kazdaOperacja) {
        wynik.reserve(operacje.size());
        for (const auto& o : operacje)
            if (!(o.KwotaWN == zero) || !(o.KwotaMA == zero))
                wynik.push_back({o.IdOstatniegoKsiegowania, o.IdOperacji, o.KwotaMA, o.KwotaWN, o.SymbolMPK, "N"});
        return wynik;
    }
    if (!(sumy.ma == zero)) wynik.push_back({"", nowyIdentyfikator(), sumy.ma, zero, mpz, "TWN"});
    if (!(sumy.wn == zero)) wynik.push_back({"", nowyIdentyfikator(), zero, sumy.wn, mpz, "TMA"});
    return wynik;
}

}  // namespace dravolen::documents
