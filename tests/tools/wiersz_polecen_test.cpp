// The `dravolen` program as a user runs it: a copy of the library registered
// in a registry file of the test's own, a demo database made by `init-db`,
// each command run as its own process with its exit status and both
// outputs read back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "accountingdb/sqlite.h"
#include "tests/support/temp_folder.h"

namespace {

using dravolen::testing::readFile;
using dravolen::testing::TempFolder;

// What a finished command left behind. The tests below read the status as 0 for an answer, 1 for a
// command that failed or a method that raised, 2 for refused arguments and 3 for a call answered
// with a negative wynik.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Makes one shell word of a text, also of an empty one. Within single quotes the shell interprets
// nothing but the closing quote, so a quote is written by closing, adding an escaped one and
// reopening: a'b becomes 'a'\''b'.
std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Gives a test its own folder for registry, settings, data, library copy and captured outputs.
// Settings travel by environment: children started by run inherit what setenv put into this
// process, so a test that wants another setup sets the variable again before its next run.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DRAVOLEN_REGISTRY", dir.file("registry").c_str(), 1);
        ::setenv("DRAVOLEN_CONFIG", dir.file("dravolen.conf").c_str(), 1);
        ::setenv("DRAVOLEN_PROVIDER", "embedded", 1);
        ::setenv("DRAVOLEN_DATA_FOLDER", dir.file("data").c_str(), 1);
        ::unsetenv("DRAVOLEN_TECH_LOGIN");
        ::unsetenv("DRAVOLEN_TECH_PASSWORD");
        // The path is kept in a member because register is given this copy and not the built
        // library. VamFK.ini goes into the same folder, with the section demo that the calls name
        // in plogin.
        library = dir.file("libdravolen.so");
        std::filesystem::copy_file(DRAVOLEN_LIBRARY_FILE, library);
        dir.write("VamFK.ini", "[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=T\r\n[demo]\r\nSERWER=localhost\r\nBAZA=demo\r\n"
                               "UZYTKOWNIK=ksiegowy\r\n");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a half-made setup; TearDown still runs.
        ASSERT_EQ(run({"register", library}).status, 0);
        ASSERT_EQ(run({"init-db", "demo", "--demo"}).status, 0);
    }
    void TearDown() override {
        for (const char* name : {"DRAVOLEN_REGISTRY", "DRAVOLEN_CONFIG", "DRAVOLEN_PROVIDER", "DRAVOLEN_DATA_FOLDER"})
            ::unsetenv(name);
    }

    // Runs the command in the test's folder, or in `cwd`.
    Outcome run(const std::vector<std::string>& words, const std::string& cwd = {}) {
        // The cd comes first so that relative paths among the words are resolved from that folder.
        // The redirections are opened after it, so the paths given by dir must be absolute to
        // reach the test's folder whatever `cwd` is.
        std::string command = "cd " + quoted(cwd.empty() ? dir.folder() : cwd) + " && " + quoted(DRAVOLEN_CLI_FILE);
        for (const auto& w : words) command += " " + quoted(w);
        // out and err are overwritten by the next run, so their contents are copied into the
        // Outcome before it returns. Input from /dev/null gives a command that reads end of file
        // at once, where a terminal would make it wait.
        command += " >" + quoted(dir.file("out")) + " 2>" + quoted(dir.file("err")) + " </dev/null";
        Outcome r;
        int raw = std::system(command.c_str());
        // system returns a wait status and not the exit code. -1 stands for a shell that did not
        // exit by itself; a program killed by a signal is normally reported by the shell as 128
        // plus the signal number.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(dir.file("out"));
        r.err = readFile(dir.file("err"));
        return r;
    }

    TempFolder dir;
    std::string library;
};

TEST_F(CommandLine, HelpIsAnAnswerAndWrongUseIsAnError) {
    for (const char* help : {"--help", "help", "-h"}) {
        Outcome r = run({help});
        EXPECT_EQ(r.status, 0) << help;
        // rfind from position 0 can match only at the very start, so this is a prefix test; the
        // same idiom recurs in the tests below.
        EXPECT_EQ(r.out.rfind("usage:\n", 0), 0u) << help;
        EXPECT_EQ(r.err, "") << help;
    }
    // Each usage error names itself on one line, then shows the usage.
    const std::pair<std::vector<std::string>, std::string> wrong[] = {
        {{}, "no command given"},
        {{"hlep"}, "unknown command hlep"},
        {{"call"}, "call needs a METHOD"},
        {{"call", "--json"}, "call needs a METHOD"},
        {{"methods", "a", "b"}, "methods takes at most one METHOD"},
        {{"register"}, "register needs one LIBRARY"},
        {{"init-db", "demo", "--demo", "x"}, "init-db needs a NAME, optionally --demo and --data-folder DIR"},
        {{"init-db", "demo", "--data-folder"}, "init-db needs a NAME, optionally --demo and --data-folder DIR"},
    };
    // Wrong use answers on standard error alone, so a script that captures standard output gets
    // nothing it could take for a result. An option standing where METHOD is due, as in `call
    // --json`, does not count as the method.
    for (const auto& [words, line] : wrong) {
        Outcome r = run(words);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_EQ(r.err.rfind("dravolen: " + line + "\nusage:\n", 0), 0u) << r.err;
    }
}

TEST_F(CommandLine, MethodsWithANameShowsThatMethodAlone) {
    // The name is looked up without regard to case and printed as declared.
    Outcome one = run({"methods", "hurtzaloguj"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out,
              "HurtZaloguj  DISPID 0x16A  slot 75\n"
              "    pSerwer : OleStr [in]\n"
              "    pBaza : OleStr [in]\n"
              "    pUzytkownik : OleStr [in]\n"
              "    pblad : OleStr [out]\n"
              "    wynik : Integer [out, retval]\n");
    Outcome all = run({"methods"});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find(one.out), std::string::npos);
    EXPECT_NE(all.out.find("HurtZwrocWersje  DISPID"), std::string::npos);

    Outcome none = run({"methods", "HurtNieMa"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "dravolen: No method HurtNieMa\n");
}

// One row of the call table. name becomes the test's name, words is the whole argument list
// beginning with the command, and the remaining fields describe the expected outcome.
struct CallCase {
    const char* name;
    std::vector<std::string> words;
    int status;
    const char* out;  // nullptr: not compared
    std::string err;  // the first line of standard error
    bool showsParameters = false;  // the rest of it is the method as `methods` shows it
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// Each row is a test of its own with a fresh SetUp, so a row that reaches the database cannot
// influence another.
class CommandLineCall : public CommandLine, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CommandLineCall, AnswersAsAScriptingHostWould) {
    const auto& words = GetParam().words;
    Outcome r = run(words);
    EXPECT_EQ(r.status, GetParam().status);
    if (GetParam().out) {
        EXPECT_EQ(r.out, GetParam().out);
    }
    // Length of the first line with its newline: for ab, newline, cd, find gives 2 and the length
    // is 3. With no newline the last index is taken, so the whole text counts. For an empty text
    // both operands are the largest size_t, adding 1 wraps to 0, and both substr calls give an
    // empty text.
    const auto firstLine = std::min(r.err.find('\n'), r.err.size() - 1) + 1;
    EXPECT_EQ(r.err.substr(0, firstLine), GetParam().err);
    // words[1] is taken as the method to show when showsParameters is set, so such a row cannot
    // put an option like --json in front of the method.
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(r.err.substr(firstLine), GetParam().showsParameters ? run({"methods", words[1]}).out : "");
}

// The demo sales register with every parameter of
// HurtRejestrSprzedazyDodaj_9_6_0, the named ones replaced by the given.
std::vector<std::string> demoSalesRegister(const std::vector<std::string>& replaced = {}) {
    const std::string demo = std::string(DRAVOLEN_SOURCE_DIR) + "/demo/";
    std::vector<std::string> words = {
        "call", "HurtRejestrSprzedazyDodaj_9_6_0", "plogin=demo", "pWersjaProtokolu=24",
        "pPozycje=@" + demo + "pozycje.xml", "pKsiegowania=@" + demo + "ksiegowania.xml", "pTransakcjePowiazane=",
        "pKsiegowaniaDoAktualizacji=", "pTYP_DOKUMENTU=RS", "pID_REJESTRU_ALT=null", "pID_DOKUMENTU_ALT=null",
        "pID_KLUCZ_OBCY={0D3E0001-0000-4000-8000-000000000001}", "pSYMBOL_DOKUMENTU=FVS", "pMIESIAC=3", "pROK=2026",
        "pDATA_WYSTAWIENIA_DOK=2026-03-15", "pSYMBOL_REJESTRU=RS", "pMPZ=MPZ1", "pMPK=MPK1", "pID_FIRMY=1",
        "pTRANSAKCJA=FV/1/2026", "pWYROZNIK=", "pKOREKTA=null", "pKONTO=201-1", "pKOMENTARZ=Faktura",
        "pDATA_WYSTAWIENIA=2026-03-15", "pDATA_SPRZEDAZY=2026-03-14", "pDATA_OB_PODATK=null", "pDATA_POTW_KOR=null",
        "pTERMIN_ZAPLATY=2026-04-14", "pKWOTA=1770.00", "pWALUTA=1770.00", "pSYMBOL_WALUTY=PLN",
        "pOKR_DATY_OB_PODATK=", "pKURS_KSIEG=1", "pKURS_VAT=1", "pObslugaKsiegowan=T", "pWERYFIKACJA=N",
        "pAKTUALIZUJ=N", "pSYMBOL_RODZAJU_FAKTURY=", "pDATA_POTW_KOR_KLIENT=null"};
    for (const auto& r : replaced) {
        // The name is taken with its =, so that pDATA_WYSTAWIENIA= does not match
        // pDATA_WYSTAWIENIA_DOK=. A replacement must contain =: without one, find gives npos,
        // adding 1 makes the name empty, and the first word, call, would be the one replaced.
        const std::string name = r.substr(0, r.find('=') + 1);
        auto it = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return w.rfind(name, 0) == 0; });
        if (it == words.end())
            words.push_back(r);
        else
            *it = r;
    }
    return words;
}

// 4294969322 is 2^32 + 2026, so cutting it to 32 bits would give a plausible year.
// 1000000000000000 times 10 000 is 10^19, beyond the 64-bit limit of about 9.22 times 10^18.
// 2026-03-150 begins with a valid date, so it catches a reader that stops after ten characters.
// pBaza and PBAZA count as the same name because case is ignored.
const CallCase kCalls[] = {
    {"unnamed_output_needs_no_value",
     {"call", "HurtZaloguj", "pSerwer=localhost", "pBaza=demo", "pUzytkownik=ksiegowy"}, 0, "pblad=\nwynik=0\n", ""},
    {"unknown_name_refused_before_the_call",
     {"call", "HurtZaloguj", "pSerwer=x", "pBaze=y"}, 2, "",
     "dravolen: HurtZaloguj has no parameter pBaze\n", true},
    {"parameter_left_out_refused",
     {"call", "HurtZaloguj", "pSerwer=x", "pBaza=y"}, 2, "",
     "dravolen: HurtZaloguj needs a value for pUzytkownik (OleStr) (NAME=VALUE; NAME=null for Null where the type "
     "takes it, NAME= for an empty text)\n", true},
    {"name_given_twice_refused",
     {"call", "HurtZaloguj", "pSerwer=x", "pBaza=y", "pUzytkownik=z", "PBAZA=w"}, 2, "",
     "dravolen: PBAZA is given twice\n", true},
    {"null_for_a_text_refused",
     {"call", "HurtZaloguj", "pSerwer=x", "pBaza=null", "pUzytkownik=z"}, 2, "",
     "dravolen: pBaza (OleStr): cannot be null (a text that reads null is written \\null)\n", true},
    {"directory_refused",
     {"call", "HurtZaloguj", "pSerwer=x", "pBaza=@/", "pUzytkownik=z"}, 2, "",
     "dravolen: pBaza: / is a directory\n", true},
    {"integer_that_does_not_fit_refused", demoSalesRegister({"pROK=4294969322"}), 2, "",
     "dravolen: pROK (Integer): Does not fit a 32-bit integer: 4294969322\n", true},
    {"amount_that_does_not_fit_refused", demoSalesRegister({"pKWOTA=1000000000000000"}), 2, "",
     "dravolen: pKWOTA (Currency): Not an amount (from -922337203685477.5808 to 922337203685477.5807, at most four "
     "decimals): 1000000000000000\n",
     true},
    {"date_read_whole", demoSalesRegister({"pDATA_WYSTAWIENIA=2026-03-150"}), 2, "",
     "dravolen: pDATA_WYSTAWIENIA (Date): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-03-150\n", true},
    {"variant_that_is_no_real_date_refused", demoSalesRegister({"pDATA_OB_PODATK=2026-02-30"}), 2, "",
     "dravolen: pDATA_OB_PODATK (Variant): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-02-30\n", true},
    {"left_out_date_refused_not_booked_as_1899", [] {
         auto w = demoSalesRegister();
         // The match is on the whole word, so it must equal the text in demoSalesRegister: erase
         // needs an element that exists, and a demo date changed there has to be changed here.
         // pDATA_WYSTAWIENIA_DOK stays in the list.
         w.erase(std::find(w.begin(), w.end(), "pDATA_WYSTAWIENIA=2026-03-15"));
         return w;
     }(), 2, "",
     "dravolen: HurtRejestrSprzedazyDodaj_9_6_0 needs a value for pDATA_WYSTAWIENIA (Date) (NAME=VALUE; NAME=null "
     "for Null where the type takes it, NAME= for an empty text)\n",
     true},
    {"negative_wynik_is_status_3",
     {"call", "HurtSprawdzProtokol", "plogin=brak", "pWersjaProtokolu=24"}, 3, nullptr, ""},
    {"json_answer",
     {"call", "--json", "HurtZaloguj", "pSerwer=localhost", "pBaza=demo", "pUzytkownik=ksiegowy"}, 0,
     "{\"pblad\":\"\",\"wynik\":0}\n", ""},
    {"unknown_method", {"call", "HurtNieMa"}, 2, "", "dravolen: No method HurtNieMa (dravolen methods lists them)\n"},
    {"array_result_under_its_own_name",
     {"call", "AS_GetProviderNames"}, 0,
     "Result=[dspAktualizujTransakcjeXML_3_0_0, dsListaPotwierdzonychKorektXML, dsListaPotwierdzonychKorektXML_9_1_0]\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineCall, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// An [out] LONG among the outputs: the command line passes its empty value
// whatever the method then answers.
TEST_F(CommandLine, UnnamedOutputIntegerNeedsNoValue) {
    // HurtSprawdzProtokol takes pWersjaProtokolu as an input, but here it is an output: it is left
    // out of the words and expected among the printed results.
    Outcome r = run({"call", "HurtZwrocParametry", "plogin=demo"});
    EXPECT_EQ(r.err.rfind("dravolen:", 0), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("pWersjaProtokolu="), std::string::npos) << r.out;
}

// The demo register with its variant dates given as texts, as a script
// writes them: they book as dates; a text that is no date books nothing.
TEST_F(CommandLine, VariantDatesGivenAsTextsBook) {
    const std::string demo = std::string(DRAVOLEN_SOURCE_DIR) + "/demo/";
    // The two bookings differ in the key and in pDATA_OB_PODATK alone, so the conversion error can
    // be traced to that text.
    auto booking = [&](const std::string& key, const std::string& obPodatk) {
        return run(demoSalesRegister({"pID_KLUCZ_OBCY=" + key, "pDATA_OB_PODATK=" + obPodatk,
                                      "pDATA_POTW_KOR=2026-03-16 10:20",
                                      "pDATA_POTW_KOR_KLIENT=2026-03-17 08:09:10"}));
    };
    // A dotted date passes the command line as a plain text and is refused by the method, hence
    // status 3 and the message on standard output. 2026-02-30 in the call table has the form of a
    // date and is already stopped by the command line with status 2.
    Outcome refused = booking("{0D3E0001-0000-4000-8000-000000000002}", "15.03.2026");
    EXPECT_NE(refused.out.find("Could not convert variant of type (OleStr) into type (Date)"), std::string::npos)
        << refused.out << refused.err;
    EXPECT_NE(refused.out.find("wynik=-1\n"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.status, 3) << "a negative wynik stops a script";

    Outcome booked = booking("{0D3E0001-0000-4000-8000-000000000001}", "2026-03-15");
    EXPECT_EQ(booked.status, 0) << booked.err;
    EXPECT_NE(booked.out.find("pblad=\n"), std::string::npos) << booked.out;
    EXPECT_NE(booked.out.find("wynik=0\n"), std::string::npos) << booked.out;
    dravolen::accountingdb::Db db(dir.file("data/demo.sqlite"), false);
    // The query has no key filter: a single row, checked by the second step below, shows that the
    // accepted call alone was stored.
    dravolen::accountingdb::Stmt s(db, "SELECT data_ob_podatk, data_potw_kor, data_potw_kor_klient FROM rejestry_sprzedazy");
    ASSERT_TRUE(s.step());
    // Days since 1899-12-30, the time of day as the fraction (read back as
    // text, to well within a second).
    EXPECT_EQ(s.textUtf8(0), "46096.0");
    // 2026-03-15 is day 46096: 45322 for 2024-01-31, plus 731 days to 2026-01-31, plus 43. The
    // next day at 10:20 adds 1 and 620 of 1440 minutes, about 0.43056. The tolerance of 1e-7 of a
    // day is less than 0.01 second.
    EXPECT_NEAR(std::stod(s.textUtf8(1)), 46097.0 + (10 * 60 + 20) / 1440.0, 1e-7);
    EXPECT_NEAR(std::stod(s.textUtf8(2)), 46098.0 + (8 * 3600 + 9 * 60 + 10) / 86400.0, 1e-7);
    EXPECT_FALSE(s.step()) << "the refused call booked nothing";
}

// A packet file with Polish letters (UTF-8) books them intact, one of them
// cut by the end of the first block the command line reads (1 MiB, reached
// with blanks before the packet's root); so does a text given in place.
TEST_F(CommandLine, PolishLettersOfAPacketFileArriveIntact) {
    const std::string demo = std::string(DRAVOLEN_SOURCE_DIR) + "/demo/";
    std::string packet = readFile(demo + "pozycje.xml");
    const std::string netto = "Usługi łączności ŻÓŁĆ", nettoBis = "Zażółć gęślą jaźń";
    // The quotes are part of the search so that the first text does not match the start of the 8%
    // one. replace then changes the first occurrence alone.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"Towary handlowe\"", "\"" + netto + "\""},
                                   {"\"Towary handlowe 8%\"", "\"" + nettoBis + "\""}}) {
        const auto at = packet.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        packet.replace(at, from.size(), to);
    }
    const auto root = packet.find("<DATAPACKET");
    const auto firstLetter = packet.find("ł");
    ASSERT_LT(root, firstLetter);
    // Shifts the packet so that the first byte of the two-byte ł is at offset 1048575, the last of
    // the first block, and its second byte opens the next. The root must come before the letter,
    // as asserted above, or the blanks would not move it. The count is unsigned, so the packet's
    // first ł must lie before that offset to begin with.
    packet.insert(root, (1u << 20) - 1 - firstLetter, ' ');
    ASSERT_EQ(packet.find("ł"), (1u << 20) - 1);
    const std::string file = dir.write("pozycje.xml", packet);

    Outcome r = run(demoSalesRegister({"pPozycje=@" + file, "pID_KLUCZ_OBCY={0D3E0001-0000-4000-8000-000000000003}",
                                       "pTRANSAKCJA=FV/2/2026", "pKOMENTARZ=Faktura za usługi"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("pblad=\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wynik=0\n"), std::string::npos) << r.out;
    dravolen::accountingdb::Db db(dir.file("data/demo.sqlite"), false);
    {
        dravolen::accountingdb::Stmt s(db, "SELECT komentarz_netto FROM pozycje_rejestru_sprzedazy ORDER BY id_pozycji");
        std::vector<std::string> booked;
        while (s.step()) booked.push_back(s.textUtf8(0));
        EXPECT_EQ(booked, (std::vector<std::string>{netto, nettoBis}));
    }
    dravolen::accountingdb::Stmt s(db, "SELECT komentarz FROM rejestry_sprzedazy");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.textUtf8(0), "Faktura za usługi");
}

// A file larger than any data packet may be is refused before it is read
// and before anything is called (a sparse file: no disk is used).
TEST_F(CommandLine, FileBeyondThePacketBoundIsRefusedUnread) {
    const std::string file = dir.write("ogromny.xml", "");
    // 2^30 + 1 bytes settle the matter without reading: a UTF-8 character takes at most 4 bytes,
    // so 268435456 characters (2^28) need at most 2^30 bytes, and a larger file must hold more.
    std::filesystem::resize_file(file, (std::uintmax_t{1} << 30) + 1);
    Outcome r = run({"call", "HurtSprawdzKontrahentow", "plogin=demo", "pWersjaProtokolu=24", "Dane=@" + file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "dravolen: Dane (OleStr): " + file +
                         " holds more than 268435456 characters, the most a data packet may hold\n" +
                         run({"methods", "HurtSprawdzKontrahentow"}).out);
}

// A settings file that others may read: its technical login is not used,
// and the command says so on standard error without the values.
TEST_F(CommandLine, IgnoredTechnicalLoginIsReportedOnStandardError) {
    const std::string conf = dir.file("dravolen.conf");
    const std::string content = readFile(conf);
    // Adds one bit to the mode the file was created with, so 600 becomes the 604 that the message
    // reports.
    std::filesystem::permissions(conf, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    Outcome r = run({"call", "HurtZaloguj", "pSerwer=localhost", "pBaza=demo", "pUzytkownik=ksiegowy"});
    EXPECT_EQ(r.err.rfind("dravolen: TECH_LOGIN and TECH_PASSWORD of " + conf +
                              " ignored: the file is accessible to group or others (mode 604; it must be 600)\n",
                          0),
              0u)
        << r.err;
    const auto password = content.find("TECH_PASSWORD=");
    ASSERT_NE(password, std::string::npos);
    // 14 is the length of `TECH_PASSWORD=`. For `TECH_PASSWORD=abc` at position 0 the newline is
    // at 17, and 17 - 0 - 14 leaves 3 characters.
    const std::string value = content.substr(password + 14, content.find('\n', password) - password - 14);
    // An empty value would be found at position 0 of either output, so the two searches below
    // would say nothing about a leak.
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(r.err.find(value), std::string::npos);
    EXPECT_EQ(r.out.find(value), std::string::npos);
}

// Each purchase version books the demo purchase packet through the command
// line into the demo database, with the parameters that version has; the
// same call with a profit centre the database does not know is refused in
// `pblad` and leaves no register of its key.
struct PurchaseVersion {
    const char* method;
    std::vector<std::string> extra;  // the parameters beyond those every version has
    bool oneProcedure;               // posted by DODAJ_REJESTR_ZAKUPU_HURT
};

void PrintTo(const PurchaseVersion& v, std::ostream* os) { *os << v.method; }

// post sends the demo packet under a key and a profit centre, and booked reads back what that key
// holds. Since the key decides which register is read, an accepted and a refused posting can be
// checked in one database.
class CommandLinePurchase : public CommandLine, public ::testing::WithParamInterface<PurchaseVersion> {
protected:
    Outcome post(const std::string& key, const std::string& mpz) {
        std::vector<std::string> words = {
            "call", GetParam().method, "plogin=demo", "pWersjaProtokolu=24",
            "Dane=@" + std::string(DRAVOLEN_SOURCE_DIR) + "/demo/pozycje_zakupu.xml", "pID_DOKUMENTU_ALT=null",
            "pNOWY_DOKUMENT=N", "pTYP_DOKUMENTU=RZK", "pSYMBOL_DOKUMENTU=FZK", "pDATA_WYSTAWIENIA_DOK=2026-03-10",
            "pMIESIAC=3", "pROK=2026", "pID_REJESTRU_ALT=" + key, "pNUMER_REJESTRU=null", "pSYMBOL_REJESTRU=RZ",
            "pMPZ=" + mpz, "pMPK=MPK1", "pID_FIRMY=1", "pTRANSAKCJA=FZ/7/2026", "pWYROZNIK=W", "pKOREKTA=null",
            "pKONTO=202-1", "pKOMENTARZ=Faktura FZ/7/2026", "pDATA_WYSTAWIENIA=2026-03-08",
            "pDATA_WPLYWU=2026-03-10", "pTERMIN_ZAPLATY=2026-04-07", "pKWOTA=369.00",
            "pODLICZENIE_VAT=DATA_WPLYWU", "pPLATNOSC_OD_DATY=DATA_WPLYWU", "pWERYFIKACJA=N", "pAKTUALIZUJ=N",
            "pRACHUNEK_BANKOWY=", "pSPRZEDAWCA=Dostawca"};
        words.insert(words.end(), GetParam().extra.begin(), GetParam().extra.end());
        return run(words);
    }
    // The register of the key: its transaction, amount and number of positions.
    std::string booked(const std::string& key) {
        using dravolen::accountingdb::Db;
        using dravolen::accountingdb::Stmt;
        Db db(dir.file("data/demo.sqlite"), false);
        dravolen::accountingdb::registerTextRules(db);
        Stmt s(db, "SELECT r.transakcja, r.kwota, r.kwota_netto, r.kwota_vat, (SELECT count(*) FROM "
                   "pozycje_rejestru_zakupu p WHERE p.id_rejestru = r.id_rejestru) FROM rejestry_zakupu r "
                   "WHERE r.id_rejestru_alt = '" + key + "'");
        // Joins every row found, so a key booked twice would show as two entries ended by a
        // semicolon, and a key with nothing booked gives an empty text. Positions are counted by a
        // subquery, which keeps a register without positions in the result with 0.
        std::string all;
        while (s.step())
            all += s.textUtf8(0) + " " + std::to_string(s.integer(1)) + " " + std::to_string(s.integer(2)) + " " +
                   std::to_string(s.integer(3)) + " " + std::to_string(s.integer(4)) + ";";
        return all;
    }
};

TEST_P(CommandLinePurchase, BooksTheDemoRegisterAndRefusesAnUnknownProfitCentre) {
    const std::string key = "{0D3E0002-0000-4000-8000-000000000002}";
    Outcome ok = post(key, "MPZ1");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out.rfind("pblad=\n", 0), 0u) << ok.out;
    EXPECT_NE(ok.out.find("\nwynik=0\n"), std::string::npos) << ok.out;
    // Amounts scaled by 10 000: 369.00 gross, 300.00 net, 69.00 VAT in two positions.
    EXPECT_EQ(booked(key), "FZ/7/2026 3690000 3000000 690000 2;");

    const std::string other = "{0D3E0002-0000-4000-8000-000000000003}";
    // The unknown profit centre is the only change besides the key. It reaches the method, which
    // answers through pblad and wynik, hence status 3 and not the 2 of a refused argument.
    Outcome refused = post(other, "NIEMA");
    EXPECT_EQ(refused.status, 3) << refused.err;
    EXPECT_NE(refused.out.find("Nie odnaleziono MPZ o podanym symbolu (NIEMA)\n"), std::string::npos) << refused.out;
    // Versions posted by the one procedure put an outer message and -> before the cause, while the
    // others begin with the cause itself; the check above holds for both because it looks for the
    // end of the line.
    EXPECT_EQ(refused.out.rfind(GetParam().oneProcedure ? "pblad=Błąd podczas księgowania rejestru zakupu -> "
                                                        : "pblad=Nie odnaleziono MPZ",
                                0),
              0u)
        << refused.out;
    EXPECT_NE(refused.out.find("\nwynik=-1\n"), std::string::npos) << refused.out;
    EXPECT_EQ(booked(other), "");
    EXPECT_EQ(booked(key), "FZ/7/2026 3690000 3000000 690000 2;") << "the earlier register stays as it was";
}

// Must stay above kPurchaseVersions: such objects of one source file are initialised in the order
// of their definitions, and the table copies this list while the program starts.
const std::vector<std::string> kOneProcedure = {"pDATA_VAT_DOSTAWCY=null", "pWALUTA=369.00", "pSYMBOL_WALUTY=PLN",
                                                "pKURS_KSIEG=1", "pKURS_VAT=1"};

// Takes words by value and so extends a copy; kOneProcedure keeps its five parameters for the
// versions that use it unchanged.
std::vector<std::string> plus(std::vector<std::string> words, const std::string& more) {
    words.push_back(more);
    return words;
}

// A version's list must match what the method declares beyond the common words, because the
// command line refuses an unknown name as well as an input left out. The table therefore also pins
// down the parameters of each version.
const PurchaseVersion kPurchaseVersions[] = {
    {"HurtRejestrZakupuDodaj_10_1_0", {}, false},
    {"HurtRejestrZakupuDodaj_11_4_0", {}, false},
    {"HurtRejestrZakupuDodaj_12_7_0", {}, false},
    {"HurtRejestrZakupuDodaj_13_4_0", {}, false},
    {"HurtRejestrZakupuDodaj_13_5_0", {"pDATA_VAT_DOSTAWCY=null"}, false},
    {"HurtRejestrZakupuDodaj_16_3_0", kOneProcedure, true},
    {"HurtRejestrZakupuDodaj_17_2_0", kOneProcedure, true},
    {"HurtRejestrZakupuDodaj_19_7_0", plus(kOneProcedure, "pDaneXml=<dane/>"), true},
};

INSTANTIATE_TEST_SUITE_P(Versions, CommandLinePurchase, ::testing::ValuesIn(kPurchaseVersions),
                         [](const auto& info) {
                             return std::string(info.param.method).substr(std::string("HurtRejestrZakupuDodaj").size() + 1);
                         });

// With no library registered, init-db writes nothing into the current
// folder: it refuses, or takes the data folder it is given, with the
// settings file beside the databases.
TEST_F(CommandLine, InitDbWithoutARegisteredLibraryNeedsADataFolder) {
    ::setenv("DRAVOLEN_REGISTRY", dir.file("other-registry").c_str(), 1);
    ::unsetenv("DRAVOLEN_CONFIG");
    ::unsetenv("DRAVOLEN_DATA_FOLDER");
    // A folder apart from the capture files: run writes those into the parent, so whatever appears
    // here comes from init-db.
    std::filesystem::create_directory(dir.file("cwd"));
    Outcome refused = run({"init-db", "proba", "--demo"}, dir.file("cwd"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "dravolen: Dravolen.Ksiegowanie is not registered (registry " + dir.file("other-registry") +
                               "): register the library first, beside which its settings and data folder lie, or "
                               "give --data-folder DIR\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("cwd")));

    Outcome made = run({"init-db", "proba", "--data-folder", "bazy", "--demo"}, dir.file("cwd"));
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("cwd/bazy/proba.sqlite")));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("cwd/bazy/dravolen.conf")));
    EXPECT_NE(made.out.find("created " + dir.file("cwd/bazy/proba.sqlite")), std::string::npos) << made.out;
}

// The settings say where each value comes from: a missing settings file
// and keys outside its section are warned of, a value from the environment
// is named so, a data folder that is not there is named in the failure.
TEST_F(CommandLine, SettingsAreNamedWhereTheyComeFrom) {
    const std::string conf = dir.file("dravolen.conf");
    const std::string content = readFile(conf);
    dir.write("dravolen.conf", "PROVIDER=embedded\n" + content, 0600);
    Outcome outside = run({"call", "HurtZwrocWersje"});
    EXPECT_EQ(outside.err, "dravolen: warning: " + conf +
                               ": PROVIDER (line 1) lies outside the [dravolen] section and is not read\n");

    ::setenv("DRAVOLEN_CONFIG", dir.file("brak.conf").c_str(), 1);
    // Warning and failure come together: without the file there is no technical login, as SetUp
    // removed its variables from the environment, while the provider and the data folder are still
    // known from there.
    Outcome missing = run({"init-db", "druga"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "dravolen: warning: " + dir.file("brak.conf") +
                               " not found: every setting comes from the environment or its default\n"
                               "dravolen: No technical login configured (config file " + dir.file("brak.conf") +
                               " (not found), provider embedded (from DRAVOLEN_PROVIDER in the environment), data "
                               "folder " + dir.file("data") + " (from DRAVOLEN_DATA_FOLDER in the environment), ODBC "
                               "driver FreeTDS (default), technical login not set, password not set)\n");
    ::setenv("DRAVOLEN_CONFIG", conf.c_str(), 1);
    // Puts the settings back before the data folder is pointed elsewhere, so the last failure
    // concerns the folder alone.
    dir.write("dravolen.conf", content, 0600);

    ::setenv("DRAVOLEN_DATA_FOLDER", dir.file("niema").c_str(), 1);
    // The missing folder is reported through the method's own outputs, so the call ends with 3,
    // where init-db above failed with 1.
    Outcome noFolder = run({"call", "HurtSprawdzProtokol", "plogin=demo", "pWersjaProtokolu=24"});
    EXPECT_EQ(noFolder.status, 3);
    EXPECT_NE(noFolder.out.find("The data folder " + dir.file("niema") + " does not exist."), std::string::npos)
        << noFolder.out;
}

// The C example of the README, a program of its own, finds the registered
// library, creates the object and calls it through its vtable.
TEST_F(CommandLine, TheCExampleCallsTheServiceThroughItsVtable) {
    auto example = [&](const std::string& login) {
        const std::string command = quoted(DRAVOLEN_EXAMPLE_FILE) + " " + quoted(login) + " >" +
                                    quoted(dir.file("out")) + " 2>" + quoted(dir.file("err"));
        const int raw = std::system(command.c_str());
        return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("out")) + readFile(dir.file("err")));
    };
    const auto [status, out] = example("demo");
    EXPECT_EQ(status, 0) << out;
    // regex_match must cover the entire text, so an extra line of either output fails too. The
    // version is left open as four numbers and need not be changed here with a release.
    EXPECT_TRUE(std::regex_match(out, std::regex("HurtZwrocWersje: 0x00000000 wersja=[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+ "
                                                 "wynik=0\nHurtSprawdzProtokol: 0x00000000 pblad= wynik=0\n")))
        << out;
    const auto [refused, why] = example("nieznany");
    // The HRESULT remains 0x00000000 because the call itself worked; the refusal is in pblad and
    // wynik, and the program turns it into exit status 3 as the command line does.
    EXPECT_EQ(refused, 3) << why;
    EXPECT_NE(why.find("HurtSprawdzProtokol: 0x00000000 pblad=Wystąpił błąd podczas logowania -> Błędne parametry w "
                       "pliku ini wynik=-1\n"),
              std::string::npos)
        << why;
}

// The README's script of a posting by hand, as it stands there, run from the
// source folder: it books, and a refused posting stops it.
TEST_F(CommandLine, TheReadmesScriptOfAPostingBooksAndStopsWhenRefused) {
    const std::string readme = readFile(std::string(DRAVOLEN_SOURCE_DIR) + "/README.md");
    auto at = readme.find("\n    set -e\n");
    ASSERT_NE(at, std::string::npos) << "README.md has no script of a posting";
    std::string script;
    // at stands on the newline before `set -e`, so ++at reaches the first indented line. A line
    // belongs to the script while it starts with four blanks, which are dropped; the first other
    // line, an empty one included, ends it.
    for (++at; at < readme.size() && readme.compare(at, 4, "    ") == 0;) {
        const auto end = readme.find('\n', at);
        script += readme.substr(at + 4, end - at - 4) + "\n";
        at = end + 1;
    }
    const std::string folder = std::filesystem::path(DRAVOLEN_CLI_FILE).parent_path().string();
    auto runScript = [&](const std::string& text) {
        dir.write("skrypt.sh", text);
        // The source folder is the current one so that the script's relative paths work, and the
        // program's folder leads PATH so that its bare name finds this build first.
        const std::string command = "cd " + quoted(DRAVOLEN_SOURCE_DIR) + " && PATH=" + quoted(folder) +
                                    ":\"$PATH\" sh " + quoted(dir.file("skrypt.sh")) + " >" + quoted(dir.file("out")) +
                                    " 2>" + quoted(dir.file("err"));
        const int raw = std::system(command.c_str());
        return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("out")));
    };
    const auto [status, out] = runScript(script);
    EXPECT_EQ(status, 0) << out << readFile(dir.file("err"));
    EXPECT_EQ(out.rfind("pblad=\npID_DOKUMENTU_ALT={", 0), 0u) << out;
    EXPECT_NE(out.find("}\nwynik=0\nbooked\n"), std::string::npos) << out;

    std::string refusedScript = script;
    const auto mpz = refusedScript.find("pMPZ=MPZ1");
    ASSERT_NE(mpz, std::string::npos);
    refusedScript.replace(mpz, 9, "pMPZ=NIEMA");
    // The key changes as well, so the refused posting is not a repeat of the one just booked and
    // its refusal can be put down to the profit centre.
    refusedScript.replace(refusedScript.find("0000000000F1"), 12, "0000000000F2");
    const auto [refused, refusedOut] = runScript(refusedScript);
    // set -e ends sh with the status of the failed command, so the 3 comes through and the line
    // that prints booked is not reached.
    EXPECT_EQ(refused, 3) << refusedOut;
    EXPECT_NE(refusedOut.find("\nwynik=-1\n"), std::string::npos) << refusedOut;
    EXPECT_EQ(refusedOut.find("booked"), std::string::npos) << refusedOut;
}

// The rows of the README's table of the demo database, by their first cell.
std::map<std::string, std::string> readmeDemoTable() {
    const std::string readme = readFile(std::string(DRAVOLEN_SOURCE_DIR) + "/README.md");
    std::map<std::string, std::string> rows;
    auto at = readme.find("The demo database (`--demo`) holds");
    if (at == std::string::npos) return rows;
    at = readme.find("\n|", at);
    // at is the newline in front of a row, and the row is taken only if a bar follows it, so the
    // first line outside the table ends the loop.
    while (at != std::string::npos && at + 1 < readme.size() && readme[at + 1] == '|') {
        const auto end = readme.find('\n', at + 1);
        const std::string line = readme.substr(at + 1, end - at - 1);
        const auto bar = line.find(" | ");
        // Splits at the first bar between blanks. For `| A | b |` the length is 9 and bar is 3, so
        // the name is substr(2, 1), A, and the value is substr(6, 9 - 3 - 5), b; the 5 covers the
        // middle separator and the closing blank and bar.
        if (bar != std::string::npos && line.size() > 4 && line.back() == '|')
            rows[line.substr(2, bar - 2)] = line.substr(bar + 3, line.size() - bar - 5);
        at = end;
    }
    // The heading and the rule below it can have the form of rows and are removed; erasing a name
    // that is not there does nothing.
    rows.erase("What");
    rows.erase("---");
    return rows;
}

// The same rows as the demo database holds them.
std::map<std::string, std::string> demoDatabaseTable(const std::string& file) {
    using dravolen::accountingdb::Db;
    using dravolen::accountingdb::Stmt;
    Db db(file, false);
    dravolen::accountingdb::registerTextRules(db);
    // Each row of the query as its columns joined by the given texts.
    auto list = [&](const std::string& sql, std::vector<std::string> around, const std::string& between) {
        Stmt s(db, sql);
        std::string all;
        while (s.step()) {
            // around must hold one text more than the query has columns: around[i] goes before
            // column i and the last closes the row. Symbol MPZ1 with name X and the texts of the
            // profit centre row give `MPZ1` (X).
            all += all.empty() ? "" : between;
            for (int i = 0; i < s.columnCount(); ++i) all += around[i] + s.textUtf8(i);
            all += around.back();
        }
        return all;
    };
    std::map<std::string, std::string> rows;
    rows["Company"] = list("SELECT id_firmy, nazwa FROM firmy ORDER BY id_firmy", {"", ", \"", "\""}, "; ");
    // Months are reduced to the lowest and highest number, so the row shows their range and not
    // their count.
    rows["Fiscal year"] = list(
        "SELECT r.rok, min(m.miesiac), max(m.miesiac) FROM rok r JOIN rok_miesiace m USING (id_rok) GROUP BY r.id_rok",
        {"", ", months ", "\xE2\x80\x93", ""}, "; ");
    rows["Profit centre (MPZ)"] = list("SELECT symbol, nazwa FROM mpz ORDER BY id_mpz", {"`", "` (", ")"}, ", ");
    rows["Cost centre (MPK)"] = list("SELECT symbol, nazwa FROM mpk ORDER BY id_mpk", {"`", "` (", ")"}, ", ");
    rows["Accounts (2026)"] = list(
        "SELECT konto FROM konta JOIN rok USING (id_rok) WHERE rok.rok = 2026 ORDER BY konta.rowid", {"`", "`"}, ", ");
    rows["Document dictionary"] =
        list("SELECT typ, symbol FROM slownik_dokumentow ORDER BY rowid", {"type `", "` symbol `", "`"}, ", ");
    rows["Company bank account"] =
        list("SELECT rachunek, mpz FROM rachunki_bankowe_firmy ORDER BY rowid", {"`", "` (", ")"}, ", ");
    rows["Sibling counterparty"] =
        list("SELECT id_znt, nazwa FROM znt_kontrahenci ORDER BY rowid", {"`", "` (", ")"}, ", ");
    rows["Sibling cost-centre code"] =
        list("SELECT id_znt, kod_mpz FROM znt_mpk ORDER BY rowid", {"`", "` = `", "`"}, ", ");
    rows["Database setting"] = list("SELECT nazwa, wartosc FROM ustawienia ORDER BY id", {"`", "` = `", "`"}, ", ");
    rows["Register dictionary"] =
        list("SELECT symbol, rodzaj FROM slownik_rejestrow ORDER BY rowid", {"`", "` (kind ", ")"}, ", ");
    rows["Accounting user"] =
        list("SELECT nazwa, id_uzytkownika FROM uzytkownicy ORDER BY id_uzytkownika", {"`", "` (id ", ")"}, ", ");
    // The login is read from the database, while the words about a random password are fixed text
    // that the README must repeat exactly.
    rows["Technical login"] = list("SELECT login FROM tech_logins", {"`TECH_LOGIN` of the settings (the demo makes `",
                                                                     "` with a random password)"}, ", ");
    rows["Interface protocol (every database)"] =
        list("SELECT id_aplikacji, wersja_protokolu, wersja_protokolu_min FROM protokoly_aplikacji",
             {"`", "` (the service's class): protocol ", ", minimum ", ""}, "; ");
    return rows;
}

TEST_F(CommandLine, ReadmeTableOfTheDemoDatabaseIsWhatInitDbMakes) {
    auto readme = readmeDemoTable();
    ASSERT_FALSE(readme.empty()) << "README.md has no table of the demo database";
    EXPECT_EQ(readme, demoDatabaseTable(dir.file("data/demo.sqlite")));
}

// What the table does not cover stays empty in the demo database.
TEST_F(CommandLine, DemoDatabaseHoldsNothingBeyondTheReadmeTable) {
    using dravolen::accountingdb::Db;
    using dravolen::accountingdb::Stmt;
    // Tables that may hold rows: those read for the README's table, plus schemat and SQLite's own
    // sqlite_sequence. Another table that init-db fills fails the test until it is added here,
    // which is the moment to describe it in the README too.
    const std::vector<std::string> described = {"firmy", "rok", "rok_miesiace", "mpz", "mpk", "konta",
                                                "slownik_dokumentow", "slownik_rejestrow", "uzytkownicy",
                                                "rachunki_bankowe_firmy", "ustawienia", "znt_kontrahenci", "znt_mpk",
                                                "tech_logins", "schemat", "sqlite_sequence", "protokoly_aplikacji"};
    Db db(dir.file("data/demo.sqlite"), false);
    std::vector<std::string> tables;
    {
        Stmt s(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (s.step()) tables.push_back(s.textUtf8(0));
    }
    ASSERT_FALSE(tables.empty());
    for (const auto& t : tables) {
        if (std::find(described.begin(), described.end(), t) != described.end()) continue;
        // A table name cannot be a bound parameter in SQL, so it is put into the text within
        // double quotes.
        Stmt s(db, "SELECT count(*) FROM \"" + t + "\"");
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.integer(0), 0) << t;
    }
}

}  // namespace

// Every method of the interface, called with its login and plain values
// (empty texts, zeros, one date, Null variants), answers as a method of the
// service: its result under its own name, or a failed call with the error
// object's text where the method raises (an empty packet, an unknown
// provider); never "not implemented", never a crash of the process.
TEST_F(CommandLine, EveryMethodAnswersPlainValues) {
    Outcome all = run({"methods"});
    ASSERT_EQ(all.status, 0) << all.err;
    // A heading line starts an entry with `call` and the name, and the parameter lines after it
    // add their values to the words of the last entry.
    struct Method {
        std::string name;
        std::vector<std::string> words;
        bool appServer = false;
    };
    std::vector<Method> methods;
    const std::regex heading(R"(^(\w+)  DISPID 0x[0-9A-F]+  slot \d+$)");
    const std::regex parameter(R"(^    (\w+) : (\w+) \[(in|out|in/out)(, retval)?\]$)");
    const std::map<std::string, std::string> byName = {
        {"plogin", "demo"}, {"pSerwer", "localhost"}, {"pBaza", "demo"}, {"pUzytkownik", "ksiegowy"}};
    const std::map<std::string, std::string> byType = {{"OleStr", ""},   {"Integer", "0"},
                                                       {"Currency", "0"}, {"Double", "0"},
                                                       {"Date", "2026-03-15"}, {"WordBool", "N"},
                                                       {"OleVariant", "null"}, {"Variant", "null"}};
    std::istringstream lines(all.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, heading)) {
            methods.push_back({m[1], {"call", m[1]}, m[1].str().rfind("AS_", 0) == 0});
        } else if (std::regex_match(line, m, parameter)) {
            ASSERT_FALSE(methods.empty()) << line;
            // out covers the returned result too, and such outputs need no value. in/out does not
            // match here and gets one.
            if (m[3] == "out") continue;
            const auto named = byName.find(m[1]);
            // A value by name wins over one by type: plogin is a text and would otherwise be
            // empty, but is given the login demo.
            const auto typed = byType.find(m[2]);
            ASSERT_TRUE(named != byName.end() || typed != byType.end()) << line;
            methods.back().words.push_back(m[1].str() + "=" +
                                           (named != byName.end() ? named->second : typed->second));
        } else {
            // An unknown line fails instead of being skipped, since a skipped heading would attach
            // its parameters to the method before it.
            ADD_FAILURE() << "unexpected line of `dravolen methods`: " << line;
        }
    }
    ASSERT_EQ(methods.size(), 77u);  // the 70 methods of IKsiegowanie and the seven of the application server
    for (const auto& method : methods) {
        Outcome r = run(method.words);
        EXPECT_EQ(r.err.find("0x80004001"), std::string::npos) << method.name << ": " << r.err;
        if (r.status == 1) {
            // A failed HRESULT has its top bit set, here an 8 in front with seven digits more.
            // Method names hold only word characters, so they can stand in the pattern unescaped.
            const std::regex raised(method.name + " failed: 0x8[0-9A-F]{7} [^\n]+\n");
            EXPECT_TRUE(std::regex_match(r.err, raised)) << method.name << ": " << r.err;
            continue;
        }
        // With status 1 handled above, what fails here is 2, meaning that the words built from the
        // listing were refused, or the status left by a crash.
        EXPECT_TRUE(r.status == 0 || r.status == 3) << method.name << " exited " << r.status << ": " << r.err;
        const std::string result = method.appServer ? "Result=" : "wynik=";
        // The result is looked for at the start of a line, so that a longer name with the same
        // ending cannot pass for it.
        EXPECT_TRUE(r.out.rfind(result, 0) == 0 || r.out.find("\n" + result) != std::string::npos)
            << method.name << ": " << r.out;
    }
}
