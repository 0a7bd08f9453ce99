/*
 * Checks the catalogue of procedures against expected values written out by hand, so that a
 * changed name, order, size, direction or time-out fails a test. Small builders such as Dec and
 * Kwota make the expected parameters, ZWartosciaZwracana puts the return value in front, and Opisy
 * turns both sides into text before they are compared. Sweeps over KatalogProcedur() check rules
 * of the whole table, PelnaLista then compares chosen entries in full, and ListaPochodna builds an
 * expected list from another catalogue entry plus its changes. The last tests give WczytajKatalog
 * texts of their own, good and bad, and do not use the table.
 */
#include "service/katalog/katalog_procedur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace dravolen::service {
namespace {

using ado::Direction;
using ado::FieldSpec;
using ado::FieldType;
using ado::ParamSpec;
using ado::ParamType;

// ---- expected component names, in the order and groups of their declaration

const std::vector<std::string> kRamaISprzedaz = {
    "spPobierzWD", "spZwrocIDRok", "spZwrocIdMpz", "spSprawdzKluczeObce", "spUsunRejestrRS_6_1_0",
    "spUsunRejestrRSUE_6_1_0", "spSprawdzRejestrRS", "spSprawdzRSUE", "spRS_logZapiszBlad",
    "spZwrocIdRejestru", "spSprawdzDokumentSlownik", "spDodajRS_log", "spSprawdzKonto",
    "spDodajRSNumer_3_6_0", "spDodajKluczeObce", "spDodajRS_3_6_0", "spDodajRSUE", "spDodajPozycjeRS",
    "spDodajPozycjeRSUE", "spUsunPustyDokument", "spDodajKsiegowanieRS_8_2_0",
    "spZwrocKsiegowaniaRejestru", "spUsunKsiegowanie", "spRSdoRZK_3_0_0",
    "spDodajTransakcjePowiazane_5_8_0", "spZwrocDokumentNrObcy_5_8_0", "spDodajDokumentKsiegowy_5_8_0",
    "spSprawdzDokument", "spAnulujFA", "spFakturyDoParag_2_5_3", "spPotwierdzKorekteRejestruVAT_3_6_0",
    "spDodajLog", "spUsunLog", "spWersjaProtokolu", "spListaPotwierdzonychKorektXML",
    "spDodajKsiegowanieRS", "spDodajTransakcjePowiazane_8_2_0", "spAktualizujTransakcjeRS",
    "spListaPotwierdzonychKorektXML_9_1_0", "spPotwierdzKorekteRejestruVAT_9_1_0", "spDodajRSNumer_9_1_0",
    "spDodajRS_9_1_0", "spZwrocDokumentWaluta", "spDodajRSNumer_9_6_0", "spDodajRS_9_6_0",
    "spDodajPozycjeRS_9_6_0", "spDodajPozycjeRSUE_9_6_0", "spDodajRSUE_9_6_0", "spUzupelnijSprzedawce",
    "spSprawdzEfakture", "spDodajRS_11_5_0", "spDodajRSNumer_11_5_0", "spDodajRS_12_1_0",
    "spKluczeObceZwrocIdRejestru", "spLogHurtRejestrSprzedazy", "spContextInfoUstaw",
    "spDodajRejestrSprzedazyHurt", "spWykonajXmlWeWy", "spDataDostawy_z_FK_do_HurtPobierz",
    "spDataDostawy_z_Hurt_do_FKPobierz", "spDodajRejestrSprzedazyHurt_15_3_0",
    "spDataDostawyKomentarz_z_Hurt_do_FK", "spDodajRejestrSprzedazyHurt_16_6_0",
    "spDodajRejestrSprzedazyHurt_18_2_0",
};

// This list has two uses: its names must stand between the two other groups in the catalogue, and
// the same names must be the ones whose wywolywany is false. A component that starts to be called
// has to leave this list and join one of the others, at the place where the catalogue declares it.
const std::vector<std::string> kNiewywolywane = {
    "spZwrocUzytkownika", "spDodajRSNumer", "spDodajDokumentKsiegowy_3_0_0", "spDodajPozycjeRZUE",
    "spSprawdzPozycjeRK_3_6_0", "spDodajPozycjeRK", "spZerujKwotyKsiegowania_3_0_0", "spUstawieniaApp",
    "spDodajRS_13_5_1", "spDodajRSUE_13_5_1",
};

// The order counts here as well, because the names are compared position by position after the 74
// names of the two earlier lists. A new component belongs at its place in the catalogue, and the
// counts in HoldsTheDeclaredComponentsInOrder have to move with it.
const std::vector<std::string> kRejestryIDokumenty = {
    "spSprawdzPrzelew", "spUsunRejestrRZK_5_8_0", "spUsunRejestrRZUE", "spSprawdzDokument_5_8_0",
    "spSprawdzRejestrZak", "spSprawdzRZUE", "spDodajRejestrRZK", "spDodajPozycjeRZK", "spDodajRejestrRZUE",
    "spDodajPozycjeRZUE_5_8_0", "spUsunRSE_2_5_2", "spSprawdzRSE_2_5_2", "spDodajRSE_2_5_2",
    "spDodajPozycjeRSE_2_5_2", "spDodajRejestrWWK", "spDodajPozycjeWWK", "spDodajRejestrWWU",
    "spDodajPozycjeWWU", "spUsunRejestrWWU", "spUsunRejestrWWK", "spSprawdzRejestrTaxFree_5_7_0",
    "spDodajParagonTaxFree_5_7_0", "spDodajPozycjeParagonuTaxFree_5_7_0",
    "spDodajPozycjeRejestruTaxFree_5_7_0", "spDodajRejestrTaxFree_5_7_0", "spUsunDM", "spDodajKsiegowanie",
    "spDodajKsiegowanie_BA_3_0_0", "spSprawdzRachunekFirmy_3_0_0", "spUsunKsiegowaniazDokumentu_3_0_0",
    "spDodajWyciagBankowy_5_8_0", "spPowiazaniaWB_3_0_0", "spAnulujDM_3_6_0", "spSprawdzKsiegKHFaktRozl",
    "spPowiazaniaKompensat_3_0_0", "spUsunDokument_3_0_0", "spAktualizujTransakcjeXML_3_0_0",
    "spAktualizujTransakcje_3_0_0", "spZwrocMpzFirme", "spZwrocKsiegowania", "spZwrocZapisyWNMA",
    "spSprawdzZapisy", "spModyfikujKsiegowanie", "spSprawdzCzyZapisPowiazany",
    "spDodajKsiegowaniePowiazane", "spSprawdzRachunekKth", "spDodajPrzelew", "spZerujDokument",
    "spDodajRSE_9_6_0", "spDodajPozycjeRSE_9_6_0", "spUsunDMKHKsiegowanie", "spSprawdzDMKHKsiegowania",
    "spPlatnosciKartami", "spZwrocMpzzZntMpz", "spDodajPozycjeRZUE_11_4_0", "spUsunRejestrWWK_11_4_0",
    "spUsunRejestrWWU_11_4_0", "spPodzialZaplat", "spLogHurtDM", "spDodajPozycjeRZK_13_4_0",
    "spDodajRejestrWWK_13_4_0", "spLogHurtRejestrZakupu", "spDodajRejestrRZK_13_5_0",
    "spDodajDokumentMagazynowyHurt", "spDMVamtel", "spDodajRaportKasowyHurt",
    "log_hurt_rejestry_zakupu_dodaj_16_3_0", "spDodajRejestrZakupuHurt_16_3_0",
    "spDodajDokumentMagazynowyHurt_16_6_0", "spDodajRejestrZakupuHurt_17_2_0",
    "spDodajRejestrZakupuHurt_19_7_0",
};

// ---- readable forms of parameters and fields, so that a mismatch shows where

const char* Nazwa(ParamType t) {
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when ParamType gains a value.
    switch (t) {
        case ParamType::Integer: return "Integer";
        case ParamType::Decimal: return "Decimal";
        case ParamType::Money: return "Money";
        case ParamType::String: return "String";
        case ParamType::WString: return "WString";
        case ParamType::Guid: return "Guid";
        case ParamType::DateTime: return "DateTime";
        case ParamType::Bit: return "Bit";
    }
    // Reached when the value matches none of the cases; the text then still has a type in it and
    // the comparison fails visibly instead of running off the end of the function.
    return "?";
}

// Overloads the name function for directions, so Opis can call Nazwa on both members and let the
// argument type choose the table. The short words in, out and io keep a printed parameter on one
// line.
const char* Nazwa(Direction d) {
    switch (d) {
        case Direction::Input: return "in";
        case Direction::Output: return "out";
        case Direction::InputOutput: return "io";
        case Direction::ReturnValue: return "return";
    }
    return "?";
}

// Puts every compared property of a parameter into one string, so two parameters are equal for
// these tests exactly when their texts are. Kwota("@KWOTA") becomes "@KWOTA Decimal(18,2) in", and
// Str("@STATUS", 5, Io) becomes "@STATUS String(5,0) io". A property added to ParamSpec goes
// unchecked until it is added here.
std::string Opis(const ParamSpec& p) {
    return p.name + " " + Nazwa(p.type) + "(" + std::to_string(p.size) + "," + std::to_string(p.scale) + ") " +
           Nazwa(p.direction);
}

// Keeps the order of the list, so comparing two results also compares parameter positions.
// GoogleTest can print vectors of strings, which lets a failure show the differing text rather
// than raw bytes.
std::vector<std::string> Opisy(const std::vector<ParamSpec>& lista) {
    std::vector<std::string> wynik;
    for (const auto& p : lista) wynik.push_back(Opis(p));
    return wynik;
}

// The same for row fields. The kind appears as the number of its enumerator, since Nazwa has no
// overload for FieldType; that is enough for equality, but a failure has to be read against the
// enum.
std::vector<std::string> Opisy(const std::vector<FieldSpec>& lista) {
    std::vector<std::string> wynik;
    for (const auto& f : lista) wynik.push_back(f.name + " " + std::to_string(static_cast<int>(f.type)) + " " +
                                                std::to_string(f.size));
    return wynik;
}

// ---- builders for expected lists, named after the catalogue's notation

const Direction In = Direction::Input, Io = Direction::InputOutput, Out = Direction::Output;

// Size and scale stay 0 for types whose width the type itself fixes; Data and Bit below do the
// same. The direction defaults to input, so expected lists spell out just the exceptions.
ParamSpec Int(const std::string& n, Direction d = In) { return {n, ParamType::Integer, 0, 0, d}; }
// The precision travels in the size member and the scale is 0, so Dec("@ROK", 4) describes itself
// as "@ROK Decimal(4,0) in".
ParamSpec Dec(const std::string& n, int p, Direction d = In) { return {n, ParamType::Decimal, p, 0, d}; }
// A decimal with two places, always an input. It matches the notation dec(18,2), as
// ReadsEveryNotation shows.
ParamSpec Kwota(const std::string& n) { return {n, ParamType::Decimal, 18, 2, In}; }
// Uses Money and not Decimal, with 19 digits and 4 places. The reader gives this for the notation
// dec(19), so that one precision selects another type, while dec(10) stays a Decimal with scale 0.
ParamSpec Kurs(const std::string& n) { return {n, ParamType::Money, 19, 4, In}; }
ParamSpec Str(const std::string& n, int size, Direction d = In) { return {n, ParamType::String, size, 0, d}; }
// The unlimited form carries a marker constant in place of a length. Narrow and wide text have
// separate constants, so StrMax and WStrMax differ in type and in the constant they take.
ParamSpec StrMax(const std::string& n) { return {n, ParamType::String, ado::kStrMax, 0, In}; }
ParamSpec WStrMax(const std::string& n, Direction d = In) { return {n, ParamType::WString, ado::kWStrMax, 0, d}; }
// The size is 38 here and also in the row fields of kind Guid, so both sides of the catalogue
// describe a GUID with the same length.
ParamSpec Guid(const std::string& n, Direction d = In) { return {n, ParamType::Guid, 38, 0, d}; }
ParamSpec Data(const std::string& n) { return {n, ParamType::DateTime, 0, 0, In}; }
ParamSpec Bit(const std::string& n, Direction d = In) { return {n, ParamType::Bit, 0, 0, d}; }

// Takes the list by value, so the caller's list stays as it was, and inserts in front because the
// catalogue keeps the return value at index 0. Two expected parameters thus become three entries,
// the first reading "@RETURN_VALUE Integer(0,0) return".
std::vector<ParamSpec> ZWartosciaZwracana(std::vector<ParamSpec> lista) {
    lista.insert(lista.begin(), ParamSpec{"@RETURN_VALUE", ParamType::Integer, 0, 0, Direction::ReturnValue});
    return lista;
}

// Keeps the order of the catalogue, which makes the comparison with the expected names a check of
// their sequence too.
std::vector<std::string> Nazwy(const std::vector<KomponentProcedury>& lista) {
    std::vector<std::string> wynik;
    for (const auto& k : lista) wynik.push_back(k.nazwa);
    return wynik;
}

// Works on a copy. The cast to unsigned char is needed because std::toupper has undefined
// behaviour for negative values, which a plain char can hold for characters outside ASCII.
std::string WielkieLitery(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---- the whole table

TEST(KatalogProcedur, HoldsTheDeclaredComponentsInOrder) {
    // These three assertions guard the expected lists themselves, so an entry lost while editing
    // the test is told apart from one lost in the catalogue. The counts add up to 64 + 10 + 71 =
    // 145, the size expected of the catalogue below.
    ASSERT_EQ(kRamaISprzedaz.size(), 64u);
    ASSERT_EQ(kNiewywolywane.size(), 10u);
    ASSERT_EQ(kRejestryIDokumenty.size(), 71u);
    // The lists are joined in declaration order, with the uncalled components in the middle;
    // joining them in another order would fail at index 64, where the first list ends.
    std::vector<std::string> oczekiwane = kRamaISprzedaz;
    oczekiwane.insert(oczekiwane.end(), kNiewywolywane.begin(), kNiewywolywane.end());
    oczekiwane.insert(oczekiwane.end(), kRejestryIDokumenty.begin(), kRejestryIDokumenty.end());

    // The count is checked apart from the names and does not stop the test, so a missing or extra
    // component shows both as a number and as a differing list.
    EXPECT_EQ(KatalogProcedur().size(), 145u);
    EXPECT_EQ(Nazwy(KatalogProcedur()), oczekiwane);
}

TEST(KatalogProcedur, OnlyTheDeclaredButUnusedComponentsAreNotCalled) {
    std::set<std::string> niewywolywane(kNiewywolywane.begin(), kNiewywolywane.end());
    // Comparing two truth values checks both directions: a listed component marked as called
    // fails, and so does an unlisted one marked as not called. Names that the catalogue lacks are
    // not noticed by this loop; the comparison of all names covers them.
    for (const auto& k : KatalogProcedur())
        EXPECT_EQ(k.wywolywany, niewywolywane.count(k.nazwa) == 0) << k.nazwa;
}

TEST(KatalogProcedur, ComponentNamesAreUnique) {
    std::set<std::string> nazwy;
    // insert reports false in second when the name is already in the set, so the failure names the
    // repeated component. The comparison is case-sensitive, as the lookup by ZnajdzKomponent is.
    for (const auto& k : KatalogProcedur()) EXPECT_TRUE(nazwy.insert(k.nazwa).second) << k.nazwa;
}

TEST(KatalogProcedur, EveryListBeginsWithTheReturnValueAndHoldsNoNameTwice) {
    for (const auto& k : KatalogProcedur()) {
        // Must come before front(), which is undefined on an empty vector. Being an ASSERT, it
        // ends the whole test at the first empty list, and later components are then not looked
        // at.
        ASSERT_FALSE(k.parametry.empty()) << k.nazwa;
        EXPECT_EQ(Opis(k.parametry.front()), "@RETURN_VALUE Integer(0,0) return") << k.nazwa;
        std::set<std::string> nazwy;
        // Counts with an index because the first entry is treated differently: it is the return
        // value, while a later entry must not be one.
        for (std::size_t i = 0; i < k.parametry.size(); ++i) {
            const auto& p = k.parametry[i];
            // Names are compared in upper case, so @P_DANE and @p_dane would count as the same
            // parameter. The reader follows the same rule when it refuses "@A int, @a guid".
            EXPECT_TRUE(nazwy.insert(WielkieLitery(p.name)).second) << k.nazwa << " " << p.name;
            if (i > 0) {
                EXPECT_NE(p.direction, Direction::ReturnValue) << k.nazwa << " " << p.name;
            }
        }
    }
}

TEST(KatalogProcedur, CallsEachProcedureWithGroupNumberOne) {
    for (const auto& k : KatalogProcedur()) {
        // The stored name must be free of semicolons, because NazwaWywolania appends the group
        // number itself: API_ANULUJ_FA is called as "API_ANULUJ_FA;1". A number already in the
        // stored name would give two.
        EXPECT_EQ(k.procedura.find(';'), std::string::npos) << k.nazwa;
        EXPECT_EQ(k.NazwaWywolania(), k.procedura + ";1") << k.nazwa;
    }
    // Written-out samples back up the loop, which builds its expectation from the stored name and
    // so could not notice a wrong one. Two components may share a procedure, as these first two
    // do, and the double underscore is part of its name.
    EXPECT_EQ(ZnajdzKomponent("spDodajRS_12_1_0").NazwaWywolania(), "DODAJ__REJESTR_SPRZEDAZY;1");
    EXPECT_EQ(ZnajdzKomponent("spDodajRS_13_5_1").NazwaWywolania(), "DODAJ__REJESTR_SPRZEDAZY;1");
    // The procedure name keeps its own letter case; nothing on the way to the call turns it into
    // capitals.
    EXPECT_EQ(ZnajdzKomponent("spLogHurtRejestrSprzedazy").NazwaWywolania(), "log_hurt_rejestry_sprzedazy_dodaj;1");
    EXPECT_EQ(ZnajdzKomponent("spLogHurtDM").NazwaWywolania(), "Log_HurtDM;1");
    EXPECT_EQ(ZnajdzKomponent("spPodzialZaplat").NazwaWywolania(), "api_kh_podzial_zaplat;1");
}

// Components that do not use the default of 30 seconds; every other one does.
TEST(KatalogProcedur, TimeOutsDifferFromTheDefaultOnlyWhereDeclared) {
    // Holds just the exceptions, so a new component with another time-out needs an entry here.
    // Zero is a declared value like 120 or 180 and does not fall back to the default.
    const std::map<std::string, int> kInne = {
        {"spUsunRejestrRS_6_1_0", 120}, {"spSprawdzKonto", 120}, {"spDodajRS_3_6_0", 120},
        {"spUsunPustyDokument", 120}, {"spAnulujFA", 180}, {"spDodajRS_9_1_0", 120},
        {"spDodajRS_9_6_0", 120}, {"spDodajRS_11_5_0", 120}, {"spDodajRS_12_1_0", 0},
        {"spDodajRejestrSprzedazyHurt", 0}, {"spWykonajXmlWeWy", 0},
        {"spDataDostawy_z_FK_do_HurtPobierz", 0}, {"spDataDostawy_z_Hurt_do_FKPobierz", 0},
        {"spDodajRejestrSprzedazyHurt_15_3_0", 0}, {"spDataDostawyKomentarz_z_Hurt_do_FK", 0},
        {"spDodajRejestrSprzedazyHurt_16_6_0", 0}, {"spDodajRejestrSprzedazyHurt_18_2_0", 0},
        {"spDodajKsiegowanie", 120}, {"spPlatnosciKartami", 0}, {"spPodzialZaplat", 0},
        {"spDodajDokumentMagazynowyHurt", 0}, {"spDMVamtel", 0}, {"spDodajRaportKasowyHurt", 0},
        {"log_hurt_rejestry_zakupu_dodaj_16_3_0", 0}, {"spDodajRejestrZakupuHurt_16_3_0", 0},
        {"spDodajDokumentMagazynowyHurt_16_6_0", 0}, {"spDodajRejestrZakupuHurt_17_2_0", 0},
        {"spDodajRejestrZakupuHurt_19_7_0", 0},
    };
    for (const auto& k : KatalogProcedur()) {
        // A name not found means 30 is expected. Since the loop walks the catalogue and not the
        // map, a key has to match its component's name exactly to have any effect.
        auto it = kInne.find(k.nazwa);
        EXPECT_EQ(k.limitCzasu, it == kInne.end() ? 30 : it->second) << k.nazwa;
    }
}

TEST(KatalogProcedur, OnlyDatasetComponentsDeliverRows) {
    // These are the components whose entry describes the fields of a result set. A component added
    // here needs its row fields in the catalogue, and one that gains row fields there must be
    // added here.
    const std::set<std::string> kZWierszami = {
        "spListaPotwierdzonychKorektXML",    "spListaPotwierdzonychKorektXML_9_1_0",
        "spDataDostawy_z_FK_do_HurtPobierz", "spDataDostawy_z_Hurt_do_FKPobierz",
        "spDataDostawyKomentarz_z_Hurt_do_FK", "spAktualizujTransakcjeXML_3_0_0",
        "spZwrocKsiegowaniaRejestru",        "spZwrocKsiegowania",
    };
    // count on a set gives 0 or 1, so the comparison covers both a listed component without rows
    // and an unlisted one with them.
    for (const auto& k : KatalogProcedur()) EXPECT_EQ(k.ZwracaWiersze(), kZWierszami.count(k.nazwa) == 1) << k.nazwa;
}

// Holds both ways: a Money parameter must have KURS in its name, and a parameter with KURS in its
// name must be Money. The name is raised to capitals first, so @p_kurs_vat is treated like
// @P_KURS_VAT. An amount such as @KWOTA therefore has to stay a Decimal.
TEST(KatalogProcedur, ExchangeRatesAreTheOnlyCurrencyParameters) {
    for (const auto& k : KatalogProcedur())
        for (const auto& p : k.parametry)
            EXPECT_EQ(p.type == ParamType::Money, WielkieLitery(p.name).find("KURS") != std::string::npos)
                << k.nazwa << " " << p.name;
}

// ---- single components, full lists

TEST(ZnajdzKomponent, GivesTheCatalogueEntry) {
    // Compares addresses and not contents, so the lookup must return a reference into the table
    // that KatalogProcedur() gives, not a copy. spPobierzWD is the first declared name, which is
    // why front() is its entry.
    const auto& k = ZnajdzKomponent("spPobierzWD");
    EXPECT_EQ(&k, &KatalogProcedur().front());
}

TEST(ZnajdzKomponent, RefusesAnUnknownNameNamingIt) {
    try {
        // The call has to throw for the test to pass; if it returns, FAIL records the failure and
        // leaves the test.
        ZnajdzKomponent("spNieMaTakiego");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        // The quotes are part of the searched text, so the message has to give the name whole and
        // delimited, not merely as part of a longer word.
        EXPECT_NE(std::string(e.what()).find("'spNieMaTakiego'"), std::string::npos) << e.what();
    }
    // This is the name of an existing component in small letters; it is still unknown, because the
    // lookup compares case exactly.
    EXPECT_THROW(ZnajdzKomponent("sppobierzwd"), std::out_of_range);
}

struct PelnyKomponent {
    // One fully written expectation. The members are filled by position in the instantiation
    // below, so their order here has to match the order of the values there.
    std::string nazwa;
    std::string procedura;
    int limitCzasu;
    std::vector<ParamSpec> parametry;  // without @RETURN_VALUE
    std::vector<FieldSpec> wiersze;
};

// The head of the single-procedure sales register, in the procedure's order.
std::vector<ParamSpec> RejestrSprzedazyHurt(int dlugoscKomentarza) {
    // The order is part of the expectation, since the lists are compared by position. The length
    // of @P_KOMENTARZ is the one thing that varies: 30 for spDodajRejestrSprzedazyHurt and 90 for
    // its 18_2_0 form.
    return {Guid("@P_ID_REJESTRU_ALT"), Guid("@P_ID_KLUCZ_OBCY"), Str("@P_TYP_DOKUMENTU", 3),
            Guid("@P_ID_DOKUMENTU_ALT"), Str("@P_SYMBOL_DOKUMENTU", 4), Dec("@P_ROK_EWIDENCJI", 4),
            Dec("@P_MIESIAC_EWIDENCJI", 2), Data("@P_DATA_WYSTAWIENIA_DOK"), Dec("@P_ID_FIRMY", 10),
            Str("@P_MPZ", 10), Str("@P_MPK", 10), Str("@P_SYMBOL_REJESTRU", 6), Str("@P_TRANSAKCJA", 20),
            Str("@P_WYROZNIK", 5), Str("@P_KOREKTA", 20), Str("@P_KONTO_BRUTTO", 25),
            Str("@P_KOMENTARZ", dlugoscKomentarza), Data("@P_DATA_WYSTAWIENIA"), Data("@P_DATA_SPRZEDAZY"),
            Data("@P_DATA_OB_PODATK"), Data("@P_DATA_POTW_KOR"), Data("@P_DATA_POTW_KOR_KLIENT"),
            Data("@P_TERMIN_ZAPLATY"), Kwota("@P_KWOTA_BRUTTO"), Kwota("@P_WALUTA_BRUTTO"),
            Str("@P_SYMBOL_WALUTY", 3), Kurs("@P_KURS_KSIEG"), Kurs("@P_KURS_VAT"),
            Str("@P_OKR_DATY_OB_PODATK", 5), Str("@P_OBSLUGA_KSIEGOWAN", 1), Str("@P_WERYFIKACJA", 1),
            Str("@P_AKTUALIZUJ", 1), Str("@P_SYMBOL_RODZAJU_FAKTURY", 5), Str("@P_SPRZEDAWCA", 30),
            Str("@P_ZAFISKALIZOWANY", 1), Str("@P_KOREKTA_ZBIORCZA", 1), WStrMax("@P_POZYCJE"),
            WStrMax("@P_KSIEGOWANIA"), WStrMax("@P_TRANSAKCJE_POWIAZANE"),
            WStrMax("@P_KSIEGOWANIA_DO_AKTUALIZACJI"), Data("@P_DATA_DOSTAWY")};
}

// Appends to a copy, so the result of RejestrSprzedazyHurt can be extended without a named
// variable. The 18_2_0 entry uses it to put four more parameters after @P_DATA_DOSTAWY.
std::vector<ParamSpec> Dopisz(std::vector<ParamSpec> lista, const std::vector<ParamSpec>& dalej) {
    lista.insert(lista.end(), dalej.begin(), dalej.end());
    return lista;
}

// Shared by the three expected results that begin with this field, two of which have no other.
const FieldSpec kIdKsiegowania{"ID_KSIEGOWANIA_ALT", FieldType::Guid, 38};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as the bytes of the struct.
void PrintTo(const PelnyKomponent& c, std::ostream* os) { *os << c.nazwa; }

class PelnaLista : public testing::TestWithParam<PelnyKomponent> {};

// Runs once for each value of the instantiation below. Name, time-out, parameters and rows are
// separate EXPECTs, so one run shows everything that differs in an entry.
TEST_P(PelnaLista, MatchesTheDeclaredList) {
    const auto& oczekiwany = GetParam();
    const auto& k = ZnajdzKomponent(oczekiwany.nazwa);
    EXPECT_EQ(k.procedura, oczekiwany.procedura);
    EXPECT_EQ(k.limitCzasu, oczekiwany.limitCzasu);
    // The expected list is written without the return value, so it is added here; the catalogue's
    // list already starts with it.
    EXPECT_EQ(Opisy(k.parametry), Opisy(ZWartosciaZwracana(oczekiwany.parametry)));
    EXPECT_EQ(Opisy(k.wiersze), Opisy(oczekiwany.wiersze));
    // Cases for this suite must be called components; the uncalled ones hold no parameter list to
    // compare and have a test of their own.
    EXPECT_TRUE(k.wywolywany);
}

// The function at the end names each test after its component. GoogleTest wants such names to be
// unique and made of letters, digits and underscores, which component names satisfy, so a
// component may appear just once here.
INSTANTIATE_TEST_SUITE_P(
    Komponenty, PelnaLista,
    testing::Values(
        PelnyKomponent{"spPobierzWD", "POBIERZ_WD", 30,
                       {Str("@NAZWA", 100), Dec("@ID_FIRMY", 10), Str("@WARTOSC", 200, Io), Str("@GRUPA", 50),
                        Dec("@ID_MPZ", 10), Str("@CALA_FIRMA", 1)},
                       {}},
        PelnyKomponent{"spDodajRS_9_6_0", "DODAJ_REJESTR_SPRZEDAZY", 120,
                       {Guid("@ID_REJESTRU_ALT"), Int("@ID_ROK"), Guid("@ID_DOKUMENTU_ALT"), Dec("@ID_MPZ", 10),
                        Dec("@ID_MPK", 10), Dec("@ID_FIRMY", 10), Dec("@ID_REJESTRU_SLOWNIK", 10),
                        Dec("@NUMER", 10, Io), Str("@TRANSAKCJA", 20), Str("@WYROZNIK", 5), Str("@KOREKTA", 20),
                        Str("@KONTO", 25), Dec("@ROK", 4), Dec("@MIESIAC", 2), Str("@KOMENTARZ", 30),
                        Data("@DATA_WYSTAWIENIA"), Data("@DATA_SPRZEDAZY"), Data("@DATA_OB_PODATK"),
                        Data("@DATA_POTW_KOR"), Data("@TERMIN_ZAPLATY"), Kwota("@KWOTA"), Str("@PLATNOSC", 10),
                        Str("@OKR_DATY_OB_PODATK", 5), Kwota("@WALUTA"), Data("@P_DATA_POTW_KOR_KLIENT"),
                        Kurs("@P_KURS_KSIEG"), Kurs("@P_KURS_VAT")},
                       {}},
        PelnyKomponent{"spDodajRejestrSprzedazyHurt", "DODAJ_REJESTR_SPRZEDAZY_HURT", 0, RejestrSprzedazyHurt(30),
                       {}},
        PelnyKomponent{"spDodajRejestrSprzedazyHurt_18_2_0", "DODAJ_REJESTR_SPRZEDAZY_HURT", 0,
                       Dopisz(RejestrSprzedazyHurt(90),
                              {Str("@P_RODZAJ_PLATNOSCI", 30), Str("@P_TYP_FAKTURY", 2),
                               Str("@P_KOMUNIKAT_Z_KSIEGOWAN", 1000, Io), WStrMax("@P_DANE_XML")}),
                       {}},
        PelnyKomponent{"spAnulujFA", "API_ANULUJ_FA", 180, {Guid("@ID_KLUCZ_OBCY"), Str("@STATUS", 5, Io)}, {}},
        PelnyKomponent{"spZwrocIdMpz", "API_ZWROC_ID_MPZ", 30,
                       {Dec("@ID_FIRMY", 10), Str("@MPZ", 10), Dec("@ID_MPZ", 10, Out)},
                       {}},
        PelnyKomponent{"spSprawdzEfakture", "API_KH_SPRAWDZ_EFAKTURE", 30,
                       {Dec("@P_ID_FIRMY", 10), Guid("@P_ID_FAKTURY"), Guid("@P_ID_EFAKTURY"), Str("@P_TRANSAKCJA", 20),
                        Str("@P_ZNT", 12), Kwota("@P_WARTOSC_BRUTTO"), Data("@P_DATA_WYSTAWIENIA"),
                        Bit("@P_ZNALEZIONO", Io), Str("@P_SYMBOL_REJESTRU", 6), Dec("@P_NUMER_REJESTRU", 10)},
                       {}},
        PelnyKomponent{"spWykonajXmlWeWy", "API_WYKONAJ_XML_WE_WY", 0,
                       {WStrMax("@P_DANE_WE"), WStrMax("@P_DANE_WY", Io)},
                       {}},
        PelnyKomponent{"spPodzialZaplat", "api_kh_podzial_zaplat", 0,
                       {Dec("@p_id_firmy", 10), Str("@p_mpz", 10), WStrMax("@p_dane")},
                       {}},
        PelnyKomponent{"spLogHurtDM", "Log_HurtDM", 30,
                       {StrMax("@p_Dane"), Int("@p_IdFirmy"), Str("@p_Mpz", 10), Guid("@p_IdKluczObcy"),
                        Str("@p_Aktualizuj", 1), Str("@p_Sprzedawca", 30), StrMax("@p_DokumentyPrzyjecia")},
                       {}},
        PelnyKomponent{"spUsunRejestrWWK_11_4_0", "USUN_REJESTR_WEW_KRAJ", 30,
                       {Guid("@ID_REJESTRU_ALT"), Dec("@P_NUMER_REJESTRU", 10, Out), Guid("@P_ID_DOKUMENTU_ALT", Out),
                        Dec("@P_ID_MPZ", 10, Out)},
                       {}},
        PelnyKomponent{"spListaPotwierdzonychKorektXML_9_1_0", "API_LISTA_POTWIERDZONYCH_KOREKT_XML", 30,
                       {Dec("@P_ID_FIRMY", 10), StrMax("@P_XML")},
                       {{"ID_FAKTURY", FieldType::Guid, 38},
                        {"DATA_OB_PODATK", FieldType::DateTime, 0},
                        {"DATA_POTW_KOR", FieldType::DateTime, 0},
                        {"NAZWA_FAKTURY", FieldType::String, 20},
                        {"DATA_WYSTAWIENIA", FieldType::DateTime, 0},
                        {"ID_FIRMY", FieldType::Guid, 38},
                        {"ZNALEZIONO", FieldType::String, 1},
                        {"DATA_POTW_KOR_KLIENT", FieldType::DateTime, 0}}},
        PelnyKomponent{"spDataDostawy_z_FK_do_HurtPobierz", "API_DATA_DOSTAWY_Z_FK_DO_HURT_POBIERZ_2", 0,
                       {WStrMax("@P_DANE_WE")},
                       {{"DANE", FieldType::Memo, 0}}},
        PelnyKomponent{"spAktualizujTransakcjeXML_3_0_0", "API_AKTUALIZUJ_TRANSAKCJE_XML", 30,
                       {StrMax("@P_XML")},
                       {kIdKsiegowania,
                        {"TRANSAKCJA", FieldType::String, 20},
                        {"KONTO", FieldType::String, 25},
                        {"DATA", FieldType::DateTime, 0},
                        {"BLAD", FieldType::String, 256},
                        {"MPK", FieldType::String, 10}}},
        // Opened by the posting deletions, which read ID_KSIEGOWANIA_ALT of each row.
        PelnyKomponent{"spZwrocKsiegowaniaRejestru", "API_ZWROC_KSIEGOWANIA_REJESTRU", 30,
                       {Guid("@ID_KLUCZ_OBCY"), Str("@MPZ", 10)},
                       {kIdKsiegowania}},
        PelnyKomponent{"spZwrocKsiegowania", "API_ZWROC_KSIEGOWANIA", 30, {Guid("@ID_DOKUMENTU_ALT")},
                       {kIdKsiegowania}}),
    [](const auto& info) { return info.param.nazwa; });

TEST(KatalogProcedur, UnusedComponentsCarryOnlyTheReturnValue) {
    for (const auto& nazwa : kNiewywolywane) {
        const auto& k = ZnajdzKomponent(nazwa);
        EXPECT_FALSE(k.wywolywany) << nazwa;
        // The one entry is the return value, which stands at the front of each list, so a size of
        // 1 means that no parameters are declared.
        EXPECT_EQ(k.parametry.size(), 1u) << nazwa;
        EXPECT_FALSE(k.ZwracaWiersze()) << nazwa;
    }
    // The procedure name is kept even for a component that is not called.
    EXPECT_EQ(ZnajdzKomponent("spUstawieniaApp").procedura, "USTAWIENIA_APP");
    EXPECT_EQ(ZnajdzKomponent("spDodajRSUE_13_5_1").procedura, "DODAJ_REJESTR_SPRZEDAZY_WEW");
}

// ---- lists declared as changes of an older list of the same procedure

struct Pochodna {
    // The changes are applied in a fixed order: cut the tail, drop pominiety, replace sizes, then
    // append dopisane. Only the parameters are compared; the procedure and the time-out may differ
    // from the base.
    std::string nazwa;
    // Looked up in the catalogue when the test runs, so a wrong parameter in the base would pass
    // into the expectation. A base is pinned down independently where PelnaLista lists it, as it
    // does spDodajRS_9_6_0.
    std::string podstawa;
    std::size_t bezOstatnich;                 // trailing parameters of the base that the list lacks
    std::map<std::string, int> inneRozmiary;  // parameters of the base with another size
    std::vector<ParamSpec> dopisane;          // parameters that follow
    // Matched by name wherever the parameter stands, whereas bezOstatnich can cut only from the
    // end. spSprawdzRZUE uses it to leave out @ID_ROK.
    std::string pominiety = {};               // one parameter of the base that the list lacks
};

void PrintTo(const Pochodna& c, std::ostream* os) { *os << c.nazwa; }

class ListaPochodna : public testing::TestWithParam<Pochodna> {};

TEST_P(ListaPochodna, IsTheBaseListWithItsChanges) {
    const auto& c = GetParam();
    const auto& podstawa = ZnajdzKomponent(c.podstawa);
    // Copies the base with its return value, so none is added later. The cut must not exceed the
    // length of the base. spDodajRS_9_6_0 has 28 entries with the return value: cutting 2 for
    // spDodajRS_9_1_0 leaves 26, without the two exchange rates, and cutting 3 for spDodajRS_3_6_0
    // also removes @P_DATA_POTW_KOR_KLIENT.
    std::vector<ParamSpec> oczekiwane(podstawa.parametry.begin(), podstawa.parametry.end() - c.bezOstatnich);
    std::erase_if(oczekiwane, [&](const ParamSpec& p) { return p.name == c.pominiety; });
    // Replaces the size alone; type, scale and direction stay those of the base. A name in
    // inneRozmiary that the remaining list lacks changes nothing.
    for (auto& p : oczekiwane)
        if (auto it = c.inneRozmiary.find(p.name); it != c.inneRozmiary.end()) p.size = it->second;
    // Appended last, so the new parameters keep the sizes they were written with and are not
    // touched by the steps above. For spDodajRS_12_1_0 this takes 28 entries to 31.
    oczekiwane.insert(oczekiwane.end(), c.dopisane.begin(), c.dopisane.end());
    const auto& k = ZnajdzKomponent(c.nazwa);
    EXPECT_EQ(Opisy(k.parametry), Opisy(oczekiwane));
}

// Some entries form chains: the 19_7_0 purchase register builds on 17_2_0, which builds on 16_3_0.
// Each step states just its own difference, so a size changed in one step, such as @P_TRANSAKCJA
// to 40, is inherited by the next. Entries with no change at all, such as spUsunRejestrRSUE_6_1_0,
// require the same parameters as their base.
INSTANTIATE_TEST_SUITE_P(
    Wersje, ListaPochodna,
    testing::Values(
        Pochodna{"spDodajRS_11_5_0", "spDodajRS_9_6_0", 0, {{"@KOMENTARZ", 90}}, {Bit("@P_RSK_ZAFISKALIZOWANY")}},
        Pochodna{"spDodajRSNumer_11_5_0", "spDodajRSNumer_9_6_0", 0, {}, {Bit("@P_RSK_ZAFISKALIZOWANY")}},
        Pochodna{"spDodajRS_12_1_0", "spDodajRS_9_6_0", 0, {{"@KOMENTARZ", 90}},
                 {Str("@P_NUMER_POLKI", 5), Bit("@P_RSK_ZAFISKALIZOWANY"), Guid("@P_ID_APLIKACJI_GUID")}},
        Pochodna{"spDodajRS_9_1_0", "spDodajRS_9_6_0", 2, {}, {}},
        Pochodna{"spDodajRSNumer_9_1_0", "spDodajRSNumer_9_6_0", 2, {}, {}},
        Pochodna{"spDodajPozycjeRS_9_6_0", "spDodajPozycjeRS", 0, {},
                 {Kwota("@P_WALUTA_NETTO"), Kwota("@P_WALUTA_VAT"), Str("@P_WYROZNIK", 1), Guid("@P_ID_POZA_REJ")}},
        Pochodna{"spDodajPozycjeRSUE_9_6_0", "spDodajPozycjeRSUE", 0, {},
                 {Kwota("@P_WALUTA_NETTO"), Kwota("@P_WALUTA_VAT"), Str("@P_WYROZNIK", 1), Guid("@P_ID_POZA_REJ")}},
        Pochodna{"spDodajRS_3_6_0", "spDodajRS_9_6_0", 3, {}, {}},
        Pochodna{"spDodajRSNumer_3_6_0", "spDodajRSNumer_9_6_0", 3, {}, {}},
        Pochodna{"spDodajRSUE", "spDodajRSUE_9_6_0", 2, {}, {}},
        Pochodna{"spDodajRSE_9_6_0", "spDodajRSE_2_5_2", 0, {}, {Kurs("@P_KURS_KSIEG"), Kurs("@P_KURS_VAT")}},
        Pochodna{"spDodajPozycjeRSE_9_6_0", "spDodajPozycjeRSE_2_5_2", 0, {},
                 {Kwota("@P_WALUTA_NETTO"), Kwota("@P_WALUTA_VAT"), Str("@P_WYROZNIK", 1), Guid("@P_ID_POZA_REJ")}},
        Pochodna{"spDodajTransakcjePowiazane_8_2_0", "spDodajTransakcjePowiazane_5_8_0", 0, {},
                 {Str("@P_TRANSAKCJA_AKTUALNA", 20), Dec("@P_ID_FIRMY", 10)}},
        Pochodna{"spDodajKsiegowanieRS_8_2_0", "spDodajKsiegowanieRS", 0,
                 {{"@KOMENTARZ", 90}, {"@TRANSAKCJA", 40}, {"@KOREKTA", 40}},
                 {Guid("@P_ID_POWIAZANIA"), Guid("@P_ID_KTH_POWIAZ")}},
        Pochodna{"spPotwierdzKorekteRejestruVAT_9_1_0", "spPotwierdzKorekteRejestruVAT_3_6_0", 0, {},
                 {Data("@P_DATA_POTW_KOR_KLIENT")}},
        Pochodna{"spDodajRejestrSprzedazyHurt_15_3_0", "spDodajRejestrSprzedazyHurt", 0, {{"@P_KOMENTARZ", 90}},
                 {Str("@P_RODZAJ_PLATNOSCI", 30)}},
        Pochodna{"spDodajRejestrSprzedazyHurt_16_6_0", "spDodajRejestrSprzedazyHurt_15_3_0", 0, {},
                 {Str("@P_TYP_FAKTURY", 2), Str("@P_KOMUNIKAT_Z_KSIEGOWAN", 1000, Io)}},
        Pochodna{"spDodajDokumentMagazynowyHurt_16_6_0", "spDodajDokumentMagazynowyHurt", 0, {},
                 {Str("@P_TYP_DOKUMENTU_POWIAZANEGO", 2), Data("@P_DATA_DOKUMENTU_POWIAZANEGO"),
                  Str("@P_KOMUNIKAT_Z_KSIEGOWAN", 1000, Io)}},
        Pochodna{"spDodajRejestrZakupuHurt_17_2_0", "spDodajRejestrZakupuHurt_16_3_0", 0,
                 {{"@P_TRANSAKCJA", 40}, {"@P_KOREKTA", 40}}, {}},
        Pochodna{"spDodajRejestrZakupuHurt_19_7_0", "spDodajRejestrZakupuHurt_17_2_0", 0, {},
                 {WStrMax("@P_DANE_XML")}},
        Pochodna{"log_hurt_rejestry_zakupu_dodaj_16_3_0", "spLogHurtRejestrZakupu", 0, {},
                 {Kwota("@p_waluta_brutto"), Str("@p_symbol_waluty", 3), Kurs("@p_kurs_ksieg"),
                  Kurs("@p_kurs_vat")}},
        Pochodna{"spDodajRejestrWWK_13_4_0", "spDodajRejestrWWK", 0, {}, {Guid("@P_ID_REJESTRU_ZAKUPU")}},
        Pochodna{"spUsunRejestrRSUE_6_1_0", "spUsunRejestrRS_6_1_0", 0, {}, {}},
        Pochodna{"spUsunRejestrRZUE", "spUsunRejestrRZK_5_8_0", 0, {}, {}},
        Pochodna{"spSprawdzRZUE", "spSprawdzRejestrZak", 0, {}, {}, "@ID_ROK"}),
    [](const auto& info) { return info.param.nazwa; });

// ---- the reader of the notation

TEST(WczytajKatalog, ReadsEveryNotation) {
    // The adjacent literals join into one text, in which spA is a single line although it takes
    // three lines of source. The comment and the blank line before it must yield no component.
    auto katalog = WczytajKatalog(
        "# comment\n"
        "\n"
        "spA | PROC_A | 120 | @I int, @D dec(10) io, @K dec(18,2), @R dec(19), @S str(7) out, @SM str(max), "
        "@W wstr(12), @WM wstr(max), @G guid, @T datetime, @B bit | rows: F1 (GUID text), F2 (date-time), "
        "F3 (text 20), F4 (memo)\n"
        "  spB | PROC_B | 0 |  | never called  \n");
    // Has to hold before katalog[0] and katalog[1] are used, since indexing past the end of a
    // vector is undefined.
    ASSERT_EQ(katalog.size(), 2u);
    const auto& a = katalog[0];
    EXPECT_EQ(a.nazwa, "spA");
    EXPECT_EQ(a.procedura, "PROC_A");
    EXPECT_EQ(a.limitCzasu, 120);
    EXPECT_TRUE(a.wywolywany);
    // The notation does not mention the return value; the reader adds it in front. A missing
    // direction means input, dec(10) gets scale 0, and max becomes the marker constant of the
    // narrow or the wide type.
    EXPECT_EQ(Opisy(a.parametry),
              Opisy(ZWartosciaZwracana({Int("@I"), Dec("@D", 10, Io), Kwota("@K"), Kurs("@R"), Str("@S", 7, Out),
                                        StrMax("@SM"), {"@W", ParamType::WString, 12, 0, In}, WStrMax("@WM"),
                                        Guid("@G"), Data("@T"), Bit("@B")})));
    // Text takes its size from the notation, a GUID has 38, and date-time and memo fields have 0.
    EXPECT_EQ(Opisy(a.wiersze), Opisy(std::vector<FieldSpec>{{"F1", FieldType::Guid, 38},
                                                             {"F2", FieldType::DateTime, 0},
                                                             {"F3", FieldType::String, 20},
                                                             {"F4", FieldType::Memo, 0}}));
    // This line tests the loose ends: blanks around the line and its fields are dropped, an empty
    // parameter field is allowed and leaves the return value alone, and "never called" clears
    // wywolywany.
    const auto& b = katalog[1];
    EXPECT_EQ(b.nazwa, "spB");
    EXPECT_EQ(b.limitCzasu, 0);
    EXPECT_FALSE(b.wywolywany);
    EXPECT_EQ(b.parametry.size(), 1u);
    EXPECT_TRUE(b.wiersze.empty());
}

struct ZlyWiersz {
    // Becomes the name of the test, so it must be unique and limited to letters, digits and
    // underscores; the line itself could not serve.
    std::string opis;
    // May hold a line break, which places two lines in the text; ComponentTwice needs that to
    // declare the same name again.
    std::string wiersz;
    std::string fragment;  // part of the message beyond the line's number and name
    int numer = 3;         // the line the message names
    // What the message shows in brackets, that is, the component name as it was read. It is
    // overridden where that text differs, as with "spZly x".
    std::string nazwa = "spZly";
};

// Prints the catalogue line, which tells more in a failure than the short description already in
// the test name.
void PrintTo(const ZlyWiersz& c, std::ostream* os) { *os << c.wiersz; }

class ZlyWierszKatalogu : public testing::TestWithParam<ZlyWiersz> {};

// The bad line follows a comment and a good line, and a good line follows it.
TEST_P(ZlyWierszKatalogu, IsRefusedNamingTheLine) {
    const auto& c = GetParam();
    std::string tekst = "# head\nspDobry | DOBRY | 30 | @A int\n" + c.wiersz + "\nspPo | PO | 30 | @A int\n";
    try {
        WczytajKatalog(tekst);
        FAIL() << "accepted: " << c.wiersz;
    } catch (const BladKatalogu& e) {
        std::string tekstBledu = e.what();
        std::string miejsce = "line " + std::to_string(c.numer) + " (" + c.nazwa + "): ";
        // Place and reason are searched separately, so the wording between and around them may
        // change without breaking the test.
        EXPECT_NE(tekstBledu.find(miejsce), std::string::npos) << tekstBledu;
        EXPECT_NE(tekstBledu.find(c.fragment), std::string::npos) << tekstBledu;
    }
}

// Each case spoils one thing in an otherwise acceptable line, so the expected fragment can name
// the offending piece. EmptyItem marks a boundary: a gap between two commas is refused, while a
// wholly empty parameter field is accepted above. GroupNumberInProcedure protects NazwaWywolania,
// which appends ";1" itself, and ReturnValueListed is refused because the reader supplies that
// entry.
INSTANTIATE_TEST_SUITE_P(
    Wiersze, ZlyWierszKatalogu,
    testing::Values(ZlyWiersz{"MissingFields", "spZly | ZLY | 30", "expected"},
                    ZlyWiersz{"NameWithBlank", "spZly x | ZLY | 30 | @A int", "component name", 3, "spZly x"},
                    ZlyWiersz{"GroupNumberInProcedure", "spZly | ZLY;1 | 30 | @A int", "procedure name"},
                    ZlyWiersz{"EmptyProcedure", "spZly |  | 30 | @A int", "procedure name"},
                    ZlyWiersz{"TimeOutNotANumber", "spZly | ZLY | 30s | @A int", "time-out '30s'"},
                    ZlyWiersz{"NegativeTimeOut", "spZly | ZLY | -1 | @A int", "time-out '-1'"},
                    ZlyWiersz{"UnknownType", "spZly | ZLY | 30 | @A float", "type 'float' of @A"},
                    ZlyWiersz{"TypeMissing", "spZly | ZLY | 30 | @A", "parameter '@A'"},
                    ZlyWiersz{"NameWithoutAt", "spZly | ZLY | 30 | A int", "parameter 'A int'"},
                    ZlyWiersz{"EmptyItem", "spZly | ZLY | 30 | @A int, , @B int", "parameter ''"},
                    ZlyWiersz{"ZeroPrecision", "spZly | ZLY | 30 | @A dec(0)", "type 'dec(0)'"},
                    ZlyWiersz{"ScaleAbovePrecision", "spZly | ZLY | 30 | @A dec(2,4)", "type 'dec(2,4)'"},
                    ZlyWiersz{"ThreeNumbers", "spZly | ZLY | 30 | @A dec(18,2,1)", "type 'dec(18,2,1)'"},
                    ZlyWiersz{"TextWithoutSize", "spZly | ZLY | 30 | @A str()", "type 'str()'"},
                    ZlyWiersz{"TextSizeWord", "spZly | ZLY | 30 | @A wstr(many)", "type 'wstr(many)'"},
                    ZlyWiersz{"UnknownDirection", "spZly | ZLY | 30 | @A int inout", "direction 'inout'"},
                    ZlyWiersz{"TooManyWords", "spZly | ZLY | 30 | @A int io x", "parameter '@A int io x'"},
                    ZlyWiersz{"ParameterTwice", "spZly | ZLY | 30 | @A int, @a guid", "@a listed twice"},
                    ZlyWiersz{"ReturnValueListed", "spZly | ZLY | 30 | @RETURN_VALUE int", "@RETURN_VALUE listed"},
                    ZlyWiersz{"UnknownField", "spZly | ZLY | 30 | @A int | sometimes", "'sometimes'"},
                    ZlyWiersz{"RowsTwice", "spZly | ZLY | 30 | @A int | rows: F (memo) | rows: G (memo)",
                              "'rows: G (memo)'"},
                    ZlyWiersz{"RowKindUnknown", "spZly | ZLY | 30 | @A int | rows: F (blob)", "kind 'blob'"},
                    ZlyWiersz{"RowWithoutKind", "spZly | ZLY | 30 | @A int | rows: F", "row field 'F'"},
                    ZlyWiersz{"RowFieldTwice", "spZly | ZLY | 30 | @A int | rows: F (memo), F (text 2)",
                              "F listed twice"},
                    ZlyWiersz{"ComponentTwice", "spZly | ZLY | 30 | @A int\nspZly | ZLY | 30 | @A int",
                              "already declared on line 3", 4}),
    [](const auto& info) { return info.param.opis; });

}  // namespace
}  // namespace dravolen::service
