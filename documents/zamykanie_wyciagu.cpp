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

SumyWyciagu Zsumuj(std::span<const KsiegowanieWyciagu> ksiegowania) {
    SumyWyciagu s;
    for (const KsiegowanieWyciagu& k : ksiegowania) {
        if (k.anulowane) continue;
        s.wn = Suma(s.wn, k.wn);
        s.ma = Suma(s.ma, k.ma);
    }
    return s;
}

service::ListaTZamykanieWB PogrupujOperacje(std::span<const KsiegowanieWyciagu> ksiegowania) {
    service::ListaTZamykanieWB wynik;
    std::unordered_map<std::string, std::size_t> miejsca;  // an operation's key -> its record's place
    for (const KsiegowanieWyciagu& k : ksiegowania) {
        if (k.idOperacji.empty())
            throw BrakOperacji(text::utf8ToCp1250("Księgowanie ") + k.idKsiegowania +
                               text::utf8ToCp1250(" nie należy do żadnej operacji bankowej"));
        const auto [miejsce, nowa] = miejsca.try_emplace(KluczOperacji(k.idOperacji), wynik.size());
        if (nowa) {
            service::TZamykanieWB rekord{};
            rekord.IdOperacji = k.idOperacji;
            rekord.SymbolMPK = k.mpk;
            wynik.push_back(std::move(rekord));
        }
        service::TZamykanieWB* operacja = &wynik[miejsce->second];
        operacja->IdOstatniegoKsiegowania = k.idKsiegowania;
        ++operacja->LiczbaKsiegowan;
        if (k.anulowane) continue;
        operacja->KwotaWN = Suma(operacja->KwotaWN, k.wn);
        operacja->KwotaMA = Suma(operacja->KwotaMA, k.ma);
    }
    return wynik;
}

IndeksOperacji::IndeksOperacji(const service::ListaTZamykanieWB& operacje) {
    operacje_.reserve(operacje.size());
    for (const auto& o : operacje) operacje_.try_emplace(KluczOperacji(o.IdOperacji), &o);
}

const service::TZamykanieWB* IndeksOperacji::Operacja(const std::string& idOperacji) const {
    const auto o = operacje_.find(KluczOperacji(idOperacji));
    return o == operacje_.end() ? nullptr : o->second;
}

std::vector<KsiegowanieZamykajace> KsiegowaniaZamykajace(const service::ListaTZamykanieWB& operacje,
                                                         const SumyWyciagu& sumy, bool kazdaOperacja,
                                                         const std::string& mpz,
                                                         const std::function<std::string()>& nowyIdentyfikator) {
    std::vector<KsiegowanieZamykajace> wynik;
    const Currency zero{};
    if (kazdaOperacja) {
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
