// `dravolen call` on a small dispatch interface: the arguments as the user
// writes them, checked against the method before the call, and the outputs
// printed after the call, a failed one included.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/safearray.h"
#include "platform/text/codepage.h"
#include "tests/com/test_service.h"
#include "tests/support/temp_folder.h"
#include "tools/argumenty.h"
#include "tools/wywolanie.h"

namespace dravolen::tools {
namespace {

using com::testing::ITestService;
using com::testing::TestService;

Arguments arguments(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return parseArguments(static_cast<int>(argv.size()), argv.data(), 0);
}

const com::MethodDescription& method(const char* name) {
    const com::MethodDescription* m = ITestService::description().findByName(std::string_view(name));
    if (!m) throw std::logic_error(name);
    return *m;
}

class CallTest : public ::testing::Test {
protected:
    void TearDown() override {
        service->Release();
        com::SetErrorInfo(0, nullptr);
    }
    // The exit status; what the call printed is in out and err.
    int call(const char* name, std::vector<std::string> words) {
        PreparedCall prepared(method(name), arguments(std::move(words)));
        return prepared.invoke(*service, out, err, [] { return std::string("(no error object)"); });
    }
    // The message of the error raised before the call; empty when none was.
    std::string refused(const char* name, std::vector<std::string> words) {
        try {
            PreparedCall prepared(method(name), arguments(std::move(words)));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }
    TestService* service = new TestService();
    std::ostringstream out, err;
};

TEST_F(CallTest, OutputsThatAreNotNamedNeedNoValue) {
    EXPECT_EQ(call("Policz", {"pIlosc=3", "pCena=2.5", "pData=2026-03-14", "pKwota=1.25", "pFlaga=T"}), 0);
    EXPECT_EQ(out.str(), "pSuma=7.5\npNastepnyDzien=2026-03-15 00:00:00\npPodwojonaKwota=2.5\nwynik=1\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(CallTest, InOutValuesAreHandedInAndPrintedBack) {
    EXPECT_EQ(call("Zamien", {"ptekst=ab", "pLicznik=41", "pWartosc=x", "pWejscie=null"}), 0);
    EXPECT_EQ(out.str(), "pTekst=ab!\npLicznik=42\npWartosc=null\npWyjscie=x\nwynik=1\n");
}

TEST_F(CallTest, AFailedCallStillPrintsWhatTheMethodWroteBack) {
    EXPECT_EQ(call("Zawiedz", {"pKomunikat=dysk"}), 1);
    EXPECT_EQ(out.str(), "pblad=przed\n");
    EXPECT_EQ(err.str(), "Zawiedz failed: 0x8000FFFF Awaria: dysk\n");
}

TEST_F(CallTest, UnknownRepeatedAndMalformedNamesAreRefused) {
    EXPECT_EQ(refused("Zaloguj", {"pSerwer=x", "pBaze=y"}), "Zaloguj has no parameter pBaze");
    EXPECT_EQ(refused("Pusta", {"wynik=1"}), "Pusta has no parameter wynik");
    EXPECT_EQ(refused("Zaloguj", {"pSerwer=x", "PSERWER=y"}), "PSERWER is given twice");
    EXPECT_EQ(refused("Zaloguj", {"pSerwer"}), "Expected NAME=VALUE: pSerwer");
}

// Every [in] and [in, out] parameter must be named, as a dispatch call
// refuses a missing argument; an [out] one needs none.
TEST_F(CallTest, AParameterLeftOutIsRefusedByName) {
    EXPECT_EQ(refused("Policz", {"pIlosc=3", "pCena=2.5", "pFlaga=T"}),
              "Policz needs a value for pData (Date), pKwota (Currency) (NAME=VALUE; NAME=null for Null where the "
              "type takes it, NAME= for an empty text)");
    EXPECT_EQ(refused("Zamien", {"pTekst=a", "pLicznik=1", "pWejscie=x"}),
              "Zamien needs a value for pWartosc (Variant) (NAME=VALUE; NAME=null for Null where the type takes it, "
              "NAME= for an empty text)");
    EXPECT_EQ(refused("Pusta", {}), "");
}

// Policz with every input given; one of them replaced by the case's.
const std::vector<std::string> kPolicz = {"pIlosc=3", "pCena=2.5", "pData=2026-03-14", "pKwota=1.25", "pFlaga=T"};

std::vector<std::string> withArgument(const std::string& argument) {
    std::vector<std::string> words = kPolicz;
    const std::string name = argument.substr(0, argument.find('='));
    for (auto& w : words)
        if (w.rfind(name + "=", 0) == 0) w = argument;
    return words;
}

struct ValueCase {
    const char* argument;
    const char* refusal;  // empty: taken
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.argument; }

class ValueRange : public CallTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueRange, AValueItsTypeCannotTakeIsRefused) {
    EXPECT_EQ(refused("Policz", withArgument(GetParam().argument)), GetParam().refusal);
}

const ValueCase kValues[] = {
    {"pIlosc=4294969322", "pIlosc (Integer): Does not fit a 32-bit integer: 4294969322"},
    {"pIlosc=2147483648", "pIlosc (Integer): Does not fit a 32-bit integer: 2147483648"},
    {"pIlosc=-2147483649", "pIlosc (Integer): Does not fit a 32-bit integer: -2147483649"},
    {"pIlosc=99999999999999999999", "pIlosc (Integer): Does not fit a 32-bit integer: 99999999999999999999"},
    {"pIlosc=2147483647", ""},
    {"pIlosc=-2147483648", ""},
    {"pIlosc=12x", "pIlosc (Integer): Not an integer: 12x"},
    {"pIlosc=null", "pIlosc (Integer): cannot be null (a text that reads null is written \\null)"},
    {"pCena=1e400", "pCena (Double): Does not fit a double: 1e400"},
    {"pCena=inf", "pCena (Double): Does not fit a double: inf"},
    {"pCena=nan", "pCena (Double): Does not fit a double: nan"},
    {"pCena=1e300", ""},
    {"pKwota=922337203685477.5807", ""},
    {"pKwota=-922337203685477.5808", ""},
    {"pKwota=922337203685477.5808",
     "pKwota (Currency): Not an amount (from -922337203685477.5808 to 922337203685477.5807, at most four "
     "decimals): 922337203685477.5808"},
    {"pKwota=-922337203685477.5809",
     "pKwota (Currency): Not an amount (from -922337203685477.5808 to 922337203685477.5807, at most four "
     "decimals): -922337203685477.5809"},
    {"pKwota=null", "pKwota (Currency): cannot be null (a text that reads null is written \\null)"},
    {"pData=2026-02-30", "pData (Date): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-02-30"},
    {"pData=2026-03-150", "pData (Date): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-03-150"},
    {"pData=2026-03-15 garbage", "pData (Date): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-03-15 garbage"},
    {"pData=2026-03-15 10:3x", "pData (Date): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-03-15 10:3x"},
    {"pData=2026-03-15 24:00", "pData (Date): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-03-15 24:00"},
    {"pData=2026-3-15", "pData (Date): Not a date (yyyy-mm-dd [hh:nn[:ss]]): 2026-3-15"},
    {"pData=2026-03-15 10:30", ""},
    {"pData=2026-03-15 10:30:59", ""},
    {"pData=null", "pData (Date): cannot be null (a text that reads null is written \\null)"},
    {"pFlaga=N", ""},
    {"pFlaga=tak", "pFlaga (Boolean): Not a truth value (T or N): tak"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ValueRange, ::testing::ValuesIn(kValues),
                         [](const auto& info) {
                             std::string name = info.param.argument;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

Argument given(const char* text) {
    Argument a;
    a.text = text;
    return a;
}

Argument nullArgument() {
    Argument a;
    a.isNull = true;
    return a;
}

// A variant written as a date goes as a date, as a script's date literal
// does; one that begins as a date but is none is refused; anything else
// goes as text.
TEST(VariantArgument, ADateShapedVariantGoesAsADateOrIsRefused) {
    struct Case {
        const char* text;
        com::VARTYPE vt;  // VT_EMPTY: refused
    } cases[] = {{"2026-03-20", com::VT_DATE},
                 {"2026-03-20 10:30", com::VT_DATE},
                 {"2026-03-20 10:30:15", com::VT_DATE},
                 {"2026-03-20T10:30:15", com::VT_EMPTY},
                 {"2026-03-20x", com::VT_EMPTY},
                 {"2026-02-30", com::VT_EMPTY},
                 {"2026-03-150", com::VT_BSTR},
                 {"2026-3-5", com::VT_EMPTY},
                 {"2026-03-20\nx", com::VT_EMPTY},
                 {"2026-03-20 x\ny", com::VT_BSTR},
                 {"2026-03-20-", com::VT_EMPTY},
                 {"12026-03-20", com::VT_BSTR},
                 {"{6B1D2C3A-0000-4000-8000-000000000001}", com::VT_BSTR},
                 {"20", com::VT_BSTR}};
    for (const auto& c : cases) {
        if (c.vt == com::VT_EMPTY) {
            EXPECT_THROW(variantForParameter(com::VT_VARIANT, given(c.text)), std::runtime_error) << c.text;
            continue;
        }
        com::Variant v(variantForParameter(com::VT_VARIANT, given(c.text)));
        EXPECT_EQ(v.get()->vt, c.vt) << c.text;
    }
    com::Variant d(variantForParameter(com::VT_VARIANT, given("2026-03-20 12:00")));
    EXPECT_EQ(d.get()->date, 46101.5);
    com::Variant null(variantForParameter(com::VT_VARIANT, nullArgument()));
    EXPECT_EQ(null.get()->vt, com::VT_NULL);
}

// A file is read in blocks of its own size up to a full block, then in
// full blocks; its text comes whole into the COM string whatever its length,
// a two-byte character split by a block's end included.
TEST(FileArgument, AFileOfAnyLengthComesWhole) {
    dravolen::testing::TempFolder dir;
    const std::size_t block = 1u << 20;
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                               std::size_t{4097}, block - 1, block, block + 1, 3 * block + 5}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        std::string content;
        while (content.size() + 2 <= length) content += (content.size() % 7 == 3) ? "\xc5\x82" : "a";
        content.resize(length, 'b');
        Argument a;
        a.file = dir.write("plik", content);
        com::Variant v(variantForParameter(com::VT_BSTR, &a));
        ASSERT_EQ(v.get()->vt, com::VT_BSTR);
        const std::u16string expected = text::utf8ToUtf16(content);
        EXPECT_EQ(std::u16string(v.get()->bstrVal, com::SysStringLen(v.get()->bstrVal)), expected);
    }
}

// A value beginning with a backslash is the text after it: the literal
// texts null and @FILE get through.
TEST_F(CallTest, ABackslashPassesTheLiteralText) {
    EXPECT_EQ(call("Zamien", {"pTekst=\\null", "pLicznik=0", "pWartosc=\\@plik", "pWejscie=\\\\x"}), 0);
    EXPECT_EQ(out.str(), "pTekst=null!\npLicznik=1\npWartosc=\\\\x\npWyjscie=@plik\nwynik=8\n");
}

// A file given for a scalar loses one final line break, as `echo` writes
// it; for a text it is taken as it stands.
TEST_F(CallTest, AFileForAScalarLosesOneFinalLineBreak) {
    dravolen::testing::TempFolder dir;
    std::string folder = dir.folder();
    folder.pop_back();
    const std::string count = dir.write("ilosc", "4\n"), day = dir.write("data", "2026-03-14\r\n"),
                      text = dir.write("tekst", "ab\n"), two = dir.write("dwa", "5\n\n");
    EXPECT_EQ(call("Policz", {"pIlosc=@" + count, "pCena=2", "pData=@" + day, "pKwota=1", "pFlaga=T"}), 0);
    EXPECT_EQ(out.str(), "pSuma=8\npNastepnyDzien=2026-03-15 00:00:00\npPodwojonaKwota=2\nwynik=1\n");
    out.str("");
    EXPECT_EQ(call("Zamien", {"pTekst=@" + text, "pLicznik=0", "pWartosc=@" + day, "pWejscie=x"}), 0);
    EXPECT_EQ(out.str(), "pTekst=ab\\n!\npLicznik=1\npWartosc=x\npWyjscie=2026-03-14 00:00:00\nwynik=8\n");
    EXPECT_EQ(refused("Policz", withArgument("pIlosc=@" + two)), "pIlosc (Integer): Not an integer: 5\n");
    EXPECT_EQ(refused("Policz", withArgument("pIlosc=@" + folder)), "pIlosc: " + folder + " is a directory");
}

// Each output is one line: line breaks and backslashes escaped. --json
// prints the whole answer as one object, typed.
TEST_F(CallTest, OutputsReadLineByLineOrAsOneJsonObject) {
    EXPECT_EQ(call("Zamien", {"pTekst=a\r\nb\\c", "pLicznik=1", "pWartosc=null", "pWejscie=x\ny"}), 0);
    EXPECT_EQ(out.str(), "pTekst=a\\r\\nb\\\\c!\npLicznik=2\npWartosc=x\\ny\npWyjscie=null\nwynik=8\n");

    out.str("");
    PreparedCall prepared(method("Policz"), arguments(kPolicz));
    EXPECT_EQ(prepared.invoke(*service, out, err, {}, Output::Json), 0);
    EXPECT_EQ(out.str(),
              "{\"pSuma\":7.5,\"pNastepnyDzien\":\"2026-03-15 00:00:00\",\"pPodwojonaKwota\":\"2.5\",\"wynik\":1}\n");

    out.str("");
    PreparedCall failing(method("Zawiedz"), arguments({"pKomunikat=dysk"}));
    EXPECT_EQ(failing.invoke(*service, out, err, {}, Output::Json), 1);
    EXPECT_EQ(out.str(), "{\"pblad\":\"przed\",\"error\":{\"code\":\"0x8000FFFF\",\"description\":\"Awaria: dysk\"}}\n");
}

// 0 for a call that answered 0 or a positive code, 3 for a negative one.
TEST_F(CallTest, ANegativeResultIsItsOwnExitStatus) {
    EXPECT_EQ(call("Zaloguj", {"pSerwer=s", "pBaza=b", "pUzytkownik=u"}), 0);
    EXPECT_EQ(call("Zaloguj", {"pSerwer=", "pBaza=b", "pUzytkownik=u"}), 3);
    EXPECT_EQ(out.str(), "pblad=s|b|u\nwynik=0\npblad=|b|u\nwynik=-1\n");
    EXPECT_EQ(call("Pusta", {}), 0);
}

// A one-dimensional array variant of `n` elements of `vt`, filled by `fill`
// through the array's data.
template <class Fill>
com::VARIANT arrayVariant(com::VARTYPE vt, std::size_t n, Fill fill) {
    com::VARIANT v;
    com::VariantInit(&v);
    com::SAFEARRAY* a = com::SafeArrayCreateVector(vt, 0, static_cast<com::ULONG>(n));
    void* data = nullptr;
    if (!a || com::failed(com::SafeArrayAccessData(a, &data))) throw std::runtime_error("no array");
    fill(data);
    com::SafeArrayUnaccessData(a);
    v.vt = static_cast<com::VARTYPE>(com::VT_ARRAY | vt);
    v.parray = a;
    return v;
}

// An array the method answers is printed: a vector of variants as its
// elements in brackets (nested ones too), a byte vector as its text, read
// as Windows-1250 (a data packet).
TEST(PrintedValue, ArraysShowWhatTheyHold) {
    com::VARIANT inner = arrayVariant(com::VT_VARIANT, 2, [](void* data) {
        auto* el = static_cast<com::VARIANT*>(data);
        el[0].vt = com::VT_BSTR;
        el[0].bstrVal = com::SysAllocString(u"@P_ID_FIRMY");
        el[1].vt = com::VT_I4;
        el[1].lVal = 3;
    });
    com::VARIANT list = arrayVariant(com::VT_VARIANT, 2, [&](void* data) {
        auto* el = static_cast<com::VARIANT*>(data);
        el[0] = inner;  // the outer array owns it from here
        el[1].vt = com::VT_NULL;
    });
    EXPECT_EQ(printable(list), "[[@P_ID_FIRMY, 3], null]");
    com::VariantClear(&list);

    const std::string cp1250 = "<ROW MIASTO=\"\xA3\xF3\x64\x9F\"/>";  // Łódź
    com::VARIANT packet = arrayVariant(com::VT_UI1, cp1250.size(),
                                       [&](void* data) { std::memcpy(data, cp1250.data(), cp1250.size()); });
    EXPECT_EQ(printable(packet), "<ROW MIASTO=\"\xC5\x81\xC3\xB3\x64\xC5\xBA\"/>");
    com::VariantClear(&packet);
}

// A text written on one line a piece at a time reads as the whole one
// printed at once: escapes, Polish letters and a character of two UTF-16
// units across the pieces' border alike; other values as printable gives.
TEST(PrintedValue, ATextWrittenInPiecesIsTheTextPrintedWhole) {
    std::u16string border(64 * 1024 - 1, u'a');
    border += u"\U0001F600\\\r\n";
    const std::u16string texts[] = {u"", u"\u0141\u00F3d\u017A\r\nlinia\\", border,
                                    std::u16string(3 * 64 * 1024 + 5, u'\u017C')};
    for (const std::u16string& t : texts) {
        SCOPED_TRACE(t.size());
        com::Variant v(com::makeBstr(t));
        std::ostringstream written;
        writeOneLine(written, *v.get());
        EXPECT_EQ(written.str(), oneLine(printable(*v.get())));
    }
    com::Variant split(com::makeBstr(border));
    std::ostringstream pieces;
    writeOneLine(pieces, *split.get());
    EXPECT_EQ(pieces.str().substr(64 * 1024 - 1), "\xF0\x9F\x98\x80\\\\\\r\\n");
    std::ostringstream number;
    writeOneLine(number, com::makeI4(-7));
    EXPECT_EQ(number.str(), "-7");
}

TEST_F(CallTest, ALongIsPassedAtItsLimits) {
    EXPECT_EQ(call("Policz", withArgument("pIlosc=-2147483648")), 0);
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "pSuma=-5368709120");
}

}  // namespace
}  // namespace dravolen::tools
