// The grouping of a statement's postings by operation and the closing
// postings it gives, as tables of cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "documents/zamykanie_wyciagu.h"
#include "platform/text/codepage.h"

namespace dravolen::documents {
namespace {

// Amounts are held as integers scaled by 10000, so zl(1) is 10000 and zl(100) is 1000000 in scaled
// form.
Currency zl(std::int64_t zlote) { return Currency::fromScaled(zlote * 10000); }

// Written in upper case with braces; some cases below spell the same operation in lower case or
// without braces and expect it to count as this one.
constexpr const char* A = "{AAAAAAAA-0000-4000-8000-000000000001}";
constexpr const char* B = "{BBBBBBBB-0000-4000-8000-000000000002}";

// Operation A: a1 debit 100, a2 credit 30; operation B: b1 credit 50.
std::vector<KsiegowanieWyciagu> przyklad() {
    // The fields run: posting id, operation id, MPK, debit, credit. A sixth, the cancelled flag,
    // is left out here and given as true in the cases that need it. The two MPKs of operation A
    // differ so that a test can tell which posting the closing took its MPK from.
    return {{"a1", A, "MPK1", zl(100), zl(0)}, {"a2", A, "MPK2", zl(0), zl(30)}, {"b1", B, "", zl(0), zl(50)}};
}

// A closing posting with the posting it follows (empty: after the last).
struct Zamkniecie {
    // Compared as an id, not as a position. It stays empty for closings of the whole statement,
    // which belong to no single posting.
    std::string poKsiegowaniu;
    KsiegowanieZamykajace z;
};

// The closing postings of a statement, in the order of its operations: each
// operation's to follow its last posting, the texts read from its first.
std::vector<Zamkniecie> zamknij(const std::vector<KsiegowanieWyciagu>& k, bool kazdaOperacja) {
    std::vector<Zamkniecie> wynik;
    if (!kazdaOperacja) {
        // The counter starts anew on each call, so expected ids are predictable: the first closing
        // made is nowy1. A side without an amount uses up no id, which is why a lone TMA is nowy1
        // and not nowy2.
        int n = 0;
        for (auto& z : ZamknieciaWyciagu(Zsumuj(k), "MPZ1", [&] { return "nowy" + std::to_string(++n); }))
            wynik.push_back({"", z});
        return wynik;
    }
    // The records hold positions in k, not copies of postings, so they can be read only against
    // the same, unchanged vector. An operation with nothing to close yields an empty result and is
    // skipped.
    const auto operacje = PogrupujOperacje(k);
    for (const auto& o : operacje)
        if (auto z = ZamkniecieOperacji(o, k.at(o.PierwszeKsiegowanie).idOperacji, k.at(o.PierwszeKsiegowanie).mpk))
            wynik.push_back({k.at(o.OstatnieKsiegowanie).idKsiegowania, *z});
    return wynik;
}

TEST(ZamykanieWyciagu, TheExampleGroupsIntoOneRecordPerOperation) {
    const auto k = przyklad();
    const auto operacje = PogrupujOperacje(k);
    ASSERT_EQ(operacje.size(), 2u);
    EXPECT_EQ(k.at(operacje[0].OstatnieKsiegowanie).idKsiegowania, "a2");
    EXPECT_EQ(k.at(operacje[0].PierwszeKsiegowanie).idOperacji, A);
    // The record keeps the sides as posted, 100 debit and 30 credit; they are swapped only when
    // the closing posting is made.
    EXPECT_EQ(operacje[0].KwotaWN, zl(100));
    EXPECT_EQ(operacje[0].KwotaMA, zl(30));
    EXPECT_EQ(k.at(operacje[0].PierwszeKsiegowanie).mpk, "MPK1");
    EXPECT_EQ(operacje[0].LiczbaKsiegowan, 2);
    EXPECT_EQ(k.at(operacje[1].OstatnieKsiegowanie).idKsiegowania, "b1");
    EXPECT_EQ(operacje[1].KwotaMA, zl(50));
    EXPECT_EQ(operacje[1].LiczbaKsiegowan, 1);
}

struct Przypadek {
    const char* opis;
    std::vector<KsiegowanieWyciagu> ksiegowania;
    // True closes each operation by itself, false closes the statement by its totals.
    bool kazdaOperacja;
    std::vector<Zamkniecie> oczekiwane;
};

TEST(ZamykanieWyciagu, ClosingPostingsPerOperationAndPerStatement) {
    // Expected closings read: preceding posting, then id, debit, credit, MPK and marker. For the
    // example the statement's credits are 30 + 50 = 80, booked as TWN on the debit side, and its
    // debits are 100, booked as TMA on the credit side. In the cancelled case b2 adds nothing to
    // the 50 but is still the last posting of B, so the closing follows it. In the split case A
    // comes before B, because operations keep the order of their first postings.
    const Przypadek przypadki[] = {
        {"per operation: the sides swapped, under the operation's id, after its last posting",
         przyklad(),
         true,
         {{"a2", {A, zl(30), zl(100), "MPK1", "N"}}, {"b1", {B, zl(50), zl(0), "", "N"}}}},
        {"per statement: the credit total as TWN on the debit side, the debit total as TMA",
         przyklad(),
         false,
         {{"", {"nowy1", zl(80), zl(0), "MPZ1", "TWN"}}, {"", {"nowy2", zl(0), zl(100), "MPZ1", "TMA"}}}},
        {"a cancelled posting counts for nothing; an operation of cancelled postings is not closed",
         {{"a1", A, "", zl(100), zl(0), true}, {"b1", B, "", zl(0), zl(50)}, {"b2", B, "", zl(70), zl(0), true}},
         true,
         {{"b2", {B, zl(50), zl(0), "", "N"}}}},
        {"amounts of 0 give no closing posting",
         {{"a1", A, "", zl(0), zl(0)}},
         true,
         {}},
        {"no credit: no TWN; no debit: no TMA",
         {{"a1", A, "", zl(100), zl(0)}},
         false,
         {{"", {"nowy1", zl(0), zl(100), "MPZ1", "TMA"}}}},
        {"an operation split by another is closed once, after its last posting",
         {{"a1", A, "MPK1", zl(100), zl(0)}, {"b1", B, "", zl(0), zl(50)}, {"a2", A, "MPK2", zl(0), zl(30)}},
         true,
         {{"a2", {A, zl(30), zl(100), "MPK1", "N"}}, {"b1", {B, zl(50), zl(0), "", "N"}}}},
        {"operation ids compared as GUIDs",
         {{"a1", A, "", zl(10), zl(0)}, {"a2", "aaaaaaaa-0000-4000-8000-000000000001", "", zl(0), zl(4)}},
         true,
         {{"a2", {A, zl(4), zl(10), "", "N"}}}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        const auto wynik = zamknij(p.ksiegowania, p.kazdaOperacja);
        // Must be fatal: the loop below indexes both vectors by the same i. A wrong count
        // therefore ends the whole test, and later cases do not run.
        ASSERT_EQ(wynik.size(), p.oczekiwane.size());
        for (size_t i = 0; i < wynik.size(); ++i) {
            EXPECT_EQ(wynik[i].poKsiegowaniu, p.oczekiwane[i].poKsiegowaniu) << i;
            // When closing per operation this is the operation's id as its first posting spells
            // it; per statement it is a generated one.
            EXPECT_EQ(wynik[i].z.idKsiegowania, p.oczekiwane[i].z.idKsiegowania) << i;
            EXPECT_EQ(wynik[i].z.wn, p.oczekiwane[i].z.wn) << i;
            EXPECT_EQ(wynik[i].z.ma, p.oczekiwane[i].z.ma) << i;
            EXPECT_EQ(wynik[i].z.mpk, p.oczekiwane[i].z.mpk) << i;
            EXPECT_EQ(wynik[i].z.znacznik, p.oczekiwane[i].z.znacznik) << i;
        }
    }
}

// The key that finds operations by hashing must join exactly the
// identifiers that the comparison joins, over every spelling a packet has.
TEST(ZamykanieWyciagu, TheOperationKeyJoinsWhatTheComparisonJoins) {
    // The first three spell one GUID. The two ending in G and g are not valid GUIDs, since G is no
    // hex digit, and op-1, OP-1 and the empty text are not GUIDs at all, so the key and the
    // comparison must also agree outside the regular form.
    const std::vector<std::string> ids = {A,
                                          "aaaaaaaa-0000-4000-8000-000000000001",
                                          "{aaaaaaaa-0000-4000-8000-000000000001}",
                                          B,
                                          "{AAAAAAAA-0000-4000-8000-00000000000G}",
                                          "{AAAAAAAA-0000-4000-8000-00000000000g}",
                                          "op-1",
                                          "OP-1",
                                          ""};
    // Runs over ordered pairs, each id with itself included, so the comparison is checked both
    // ways round.
    for (const auto& a : ids)
        for (const auto& b : ids)
            EXPECT_EQ(KluczOperacji(a) == KluczOperacji(b), TaSamaOperacja(a, b)) << a << " / " << b;

    const auto k = przyklad();
    service::ListaTZamykanieWB operacje;
    // The index is given positions only and asks this function for the operation id behind one, so
    // k must outlive it and each Dodaj must pass the posting's own position in k.
    GrupowanieOperacji indeks(operacje, [&](std::uint32_t i) { return k.at(i).idOperacji; });
    for (std::uint32_t i = 0; i < k.size(); ++i) indeks.Dodaj(k[i], i);
    ASSERT_EQ(operacje.size(), 2u);
    // A lookup returns the address of the record in the list, here found by a spelling that no
    // posting used, and null for an unknown operation.
    EXPECT_EQ(indeks.Operacja("bbbbbbbb-0000-4000-8000-000000000002"), &operacje[1]);
    EXPECT_EQ(indeks.Operacja(A), &operacje[0]);
    EXPECT_EQ(indeks.Operacja("{CCCCCCCC-0000-4000-8000-000000000003}"), nullptr);
}

// Many operations, their postings interleaved and spelt two ways: the table
// that finds them grows many times and must keep every record findable.
TEST(ZamykanieWyciagu, ManyOperationsStayApartThroughTheTablesGrowth) {
    constexpr int kOperacji = 3000;
    // The product wraps at 32 bits, and as the multiplier is odd, different i give different ids.
    // For i = 1 the first group is 9E3779B1, or 9e3779b1 when male is true. The text has 38
    // characters, so it fits the buffer with its terminator.
    const auto id = [](int i, bool male) {
        char t[40];
        std::snprintf(t, sizeof t, male ? "{%08x-0000-4000-8000-000000000001}" : "{%08X-0000-4000-8000-000000000001}",
                      i * 2654435761u);
        return std::string(t);
    };
    std::vector<KsiegowanieWyciagu> k;
    // The first round adds a debit of i to every operation, the second a credit of 1 under the
    // lower-case spelling. The two postings of an operation thus lie 3000 apart: operation 5 has
    // positions 5 and 3005.
    for (int runda = 0; runda < 2; ++runda)
        for (int i = 0; i < kOperacji; ++i)
            k.push_back({"k" + std::to_string(runda) + "-" + std::to_string(i), id(i, runda == 1), "",
                         zl(runda == 0 ? i : 0), zl(runda == 1 ? 1 : 0)});
    service::ListaTZamykanieWB operacje;
    GrupowanieOperacji g(operacje, [&](std::uint32_t i) { return k.at(i).idOperacji; });
    for (std::uint32_t i = 0; i < k.size(); ++i) g.Dodaj(k[i], i);
    ASSERT_EQ(operacje.size(), static_cast<std::size_t>(kOperacji));
    for (int i = 0; i < kOperacji; ++i) {
        SCOPED_TRACE(i);
        const service::TZamykanieWB& o = operacje[static_cast<std::size_t>(i)];
        EXPECT_EQ(o.PierwszeKsiegowanie, static_cast<std::uint32_t>(i));
        EXPECT_EQ(o.OstatnieKsiegowanie, static_cast<std::uint32_t>(kOperacji + i));
        EXPECT_EQ(o.LiczbaKsiegowan, 2);
        EXPECT_EQ(o.KwotaWN, zl(i));
        EXPECT_EQ(o.KwotaMA, zl(1));
        // Compares addresses, not contents, so the lookup must lead to this very record. The list
        // no longer grows at this point, so the addresses hold.
        EXPECT_EQ(g.Operacja(id(i, true)), &o);
    }
    // The first id past those added, hence one that the filled table must not find.
    EXPECT_EQ(g.Operacja(id(kOperacji, false)), nullptr);
}

TEST(ZamykanieWyciagu, APostingWithoutAnOperationIsRefusedByName) {
    std::vector<KsiegowanieWyciagu> k = przyklad();
    // Placed between a1 and a2, so the refusal has to come in the middle of a statement whose
    // other postings are in order.
    k.insert(k.begin() + 1, {"x1", "", "", zl(5), zl(0)});
    try {
        PogrupujOperacje(k);
        FAIL() << "no refusal";
    } catch (const BrakOperacji& e) {
        // The message is in code page 1250 while the literal is UTF-8, so it is converted before
        // comparing; the Polish letters would differ otherwise.
        EXPECT_EQ(text::cp1250ToUtf8(e.what()), "Księgowanie x1 nie należy do żadnej operacji bankowej");
    }
}

TEST(ZamykanieWyciagu, TotalsThatOverflowAreRefused) {
    // Only 5 scaled units remain below the limit, so adding zl(1), which is 10000 units, passes it
    // by 9995.
    const Currency duzo = Currency::fromScaled(INT64_MAX - 5);
    EXPECT_THROW(Zsumuj(std::vector<KsiegowanieWyciagu>{{"a1", A, "", duzo, zl(0)}, {"a2", A, "", zl(1), zl(0)}}),
                 std::overflow_error);
    // The same amounts with the large one cancelled: it must be left out before adding, so nothing
    // overflows and the debit total is 1.
    EXPECT_EQ(Zsumuj(std::vector<KsiegowanieWyciagu>{{"a1", A, "", duzo, zl(0), true}, {"a2", A, "", zl(1), zl(0)}})
                  .wn,
              zl(1));
}

}  // namespace
}  // namespace dravolen::documents
