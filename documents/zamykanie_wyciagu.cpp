/*
 * Groups a statement's postings by bank operation and derives the postings that offset each
 * operation or the whole statement. Each posting passes through Dodaj, which finds or starts its
 * operation's record through a hash table and adds its amounts there; ZamkniecieOperacji then
 * works from such a record, while ZamknieciaWyciagu works from totals gathered separately by
 * DodajDoSum. The table holds indexes into the caller's list, so records must not be removed or
 * reordered while the grouping is in use.
 */
#include "documents/zamykanie_wyciagu.h"

#include <algorithm>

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
    // Adds the scaled integers themselves, so the sum is exact and no rounding enters the totals.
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

GrupowanieOperacji::GrupowanieOperacji(service::ListaTZamykanieWB& operacje,
                                       std::function<std::string(std::uint32_t)> idOperacji)
    : operacje_(operacje), idOperacji_(std::move(idOperacji)) {}

// Linear probing: the mask needs a power-of-two table, and the loop ends only because Dodaj keeps
// empty slots. The table must not be empty. Comparing the stored hash first avoids rebuilding a
// key through the callback for most mismatches.
std::size_t GrupowanieOperacji::Szukaj(const std::string& klucz, std::size_t h) const {
    const std::size_t maska = miejsca_.size() - 1;
    const auto krotki = static_cast<std::uint32_t>(h);
    for (std::size_t i = h & maska;; i = (i + 1) & maska) {
        const Miejsce& m = miejsca_[i];
        if (m.rekord == kPusty) return i;
        if (m.skrot == krotki && KluczOperacji(idOperacji_(operacje_[m.rekord].PierwszeKsiegowanie)) == klucz)
            return i;
    }
}

// Sizes run 16, 32, 64 and so on. The records already have distinct keys, so moving them needs
// only a free slot and no key comparison.
void GrupowanieOperacji::Powieksz() {
    std::vector<Miejsce> stare(std::max<std::size_t>(16, miejsca_.size() * 2));
    stare.swap(miejsca_);
    const std::size_t maska = miejsca_.size() - 1;
    // A slot keeps the hash's low 32 bits, which place it in any table
    // smaller than 2^32 slots (a packet's rows are fewer).
    for (const Miejsce& m : stare) {
        if (m.rekord == kPusty) continue;
        std::size_t i = m.skrot & maska;
        while (miejsca_[i].rekord != kPusty) i = (i + 1) & maska;
        miejsca_[i] = m;
    }
}

// The callback must be able to answer for `miejsce` from the next call on, since later searches
// rebuild the key from the record's first posting.
std::size_t GrupowanieOperacji::Dodaj(const KsiegowanieWyciagu& k, std::uint32_t miejsce) {
    if (k.idOperacji.empty())
        throw BrakOperacji(text::utf8ToCp1250("Księgowanie ") + k.idKsiegowania +
                           text::utf8ToCp1250(" nie należy do żadnej operacji bankowej"));
    // At most half of the slots taken, so that a search ends soon.
    if ((operacje_.size() + 1) * 2 > miejsca_.size()) Powieksz();
    const std::string klucz = KluczOperacji(k.idOperacji);
    const std::size_t h = skrot(klucz);
    // Taken only after any growth, which would leave this reference dangling. With 8 records in 16
    // slots, (8 + 1) * 2 = 18 exceeds 16, so the table has already grown to 32.
    Miejsce& slot = miejsca_[Szukaj(klucz, h)];
    if (slot.rekord == kPusty) {
        // kPusty marks an empty slot, so it can't also serve as a record's index.
        if (operacje_.size() >= kPusty) throw std::length_error("Too many bank operations");
        service::TZamykanieWB rekord{};
        rekord.PierwszeKsiegowanie = miejsce;
        operacje_.push_back(rekord);
        slot = {static_cast<std::uint32_t>(operacje_.size() - 1), static_cast<std::uint32_t>(h)};
    }
    service::TZamykanieWB& operacja = operacje_[slot.rekord];
    operacja.OstatnieKsiegowanie = miejsce;
    ++operacja.LiczbaKsiegowan;
    if (!k.anulowane) {
        operacja.KwotaWN = Suma(operacja.KwotaWN, k.wn);
        operacja.KwotaMA = Suma(operacja.KwotaMA, k.ma);
    }
    return slot.rekord;
}

const service::TZamykanieWB* GrupowanieOperacji::Operacja(const std::string& idOperacji) const {
    // Before the first Dodaj there are no slots, and Szukaj's mask would wrap around.
    if (miejsca_.empty()) return nullptr;
    const std::string klucz = KluczOperacji(idOperacji);
    const Miejsce& m = miejsca_[Szukaj(klucz, skrot(klucz))];
    return m.rekord == kPusty ? nullptr : &operacje_[m.rekord];
}

service::ListaTZamykanieWB PogrupujOperacje(std::span<const KsiegowanieWyciagu> ksiegowania) {
    service::ListaTZamykanieWB operacje;
    GrupowanieOperacji g(operacje, [&](std::uint32_t i) { return ksiegowania[i].idOperacji; });
    for (std::size_t i = 0; i < ksiegowania.size(); ++i) g.Dodaj(ksiegowania[i], static_cast<std::uint32_t>(i));
    return operacje;
}

std::optional<KsiegowanieZamykajace> ZamkniecieOperacji(const service::TZamykanieWB& o, const std::string& idOperacji,
                                                        const std::string& mpk) {
    const Currency zero{};
    // Only two zero sums skip the closing, as when all the postings are cancelled; equal sums such
    // as 50 and 50 still get one.
    if (o.KwotaWN == zero && o.KwotaMA == zero) return std::nullopt;
    // Sums of 100 debit and 30 credit give a closing of 30 debit and 100 credit, bringing both
    // sides to 130.
    return KsiegowanieZamykajace{idOperacji, o.KwotaMA, o.KwotaWN, mpk, "N"};
}

std::vector<KsiegowanieZamykajace> ZamknieciaWyciagu(const SumyWyciagu& sumy, const std::string& mpz,
                                                     const std::function<std::string()>& nowyIdentyfikator) {
    std::vector<KsiegowanieZamykajace> wynik;
    const Currency zero{};
    // The identifier is requested inside the condition, so a zero total uses none up.
    if (!(sumy.ma == zero)) wynik.push_back({nowyIdentyfikator(), sumy.ma, zero, mpz, "TWN"});
    if (!(sumy.wn == zero)) wynik.push_back({nowyIdentyfikator(), zero, sumy.wn, mpz, "TMA"});
    return wynik;
}

}  // namespace dravolen::documents
