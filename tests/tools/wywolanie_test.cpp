// `dravolen call` on a small dispatch interface: the arguments as the user
// writes them, checked against the method before the call, and the outputs
// printed after the call, a failed one included.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/safearray.h"
#include "tests/com/test_service.h"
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

TEST_F(CallTest, UnknownNameIsRefusedNamingTheMethodsParameters) {
    EXPECT_EQ(refused("Zaloguj", {"pSerwer=x", "pBaze=y"}),
              "Zaloguj has no parameter pBaze; its parameters are: pSerwer, pBaza, pUzytkownik, pblad");
    EXPECT_EQ(refused("Pusta", {"wynik=1"}), "Pusta has no parameter wynik; its parameters are: none");
    EXPECT_EQ(refused("Zaloguj", {"pSerwer=x", "PSERWER=y"}), "Parameter given twice: PSERWER");
    EXPECT_EQ(refused("Zaloguj", {"pSerwer"}), "Expected NAME=VALUE: pSerwer");
}

struct ValueCase {
    const char* argument;
    const char* refusal;  // empty: taken
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.argument; }

class ValueRange : public CallTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueRange, ANumberThatDoesNotFitItsTypeIsRefused) {
    EXPECT_EQ(refused("Policz", {GetParam().argument}), GetParam().refusal);
}

const ValueCase kValues[] = {
    {"pIlosc=4294969322", "pIlosc: Does not fit a 32-bit integer: 4294969322"},
    {"pIlosc=2147483648", "pIlosc: Does not fit a 32-bit integer: 2147483648"},
    {"pIlosc=-2147483649", "pIlosc: Does not fit a 32-bit integer: -2147483649"},
    {"pIlosc=99999999999999999999", "pIlosc: Does not fit a 32-bit integer: 99999999999999999999"},
    {"pIlosc=2147483647", ""},
    {"pIlosc=-2147483648", ""},
    {"pIlosc=12x", "pIlosc: Not an integer: 12x"},
    {"pCena=1e400", "pCena: Does not fit a double: 1e400"},
    {"pCena=inf", "pCena: Does not fit a double: inf"},
    {"pCena=nan", "pCena: Does not fit a double: nan"},
    {"pCena=1e300", ""},
    {"pKwota=922337203685477.5807", ""},
    {"pKwota=922337203685477.5808", "pKwota: Not an amount (at most 922337203685477.5807): 922337203685477.5808"},
    {"pKwota=10000000000000000", "pKwota: Not an amount (at most 922337203685477.5807): 10000000000000000"},
    {"pData=2026-02-30", "pData: Not a date (yyyy-mm-dd [hh:nn:ss]): 2026-02-30"},
    {"pFlaga=N", ""},
    {"pFlaga=tak", "pFlaga: Not a truth value (T or N): tak"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ValueRange, ::testing::ValuesIn(kValues));

// A variant written as a date goes as a date, as a script's date literal
// does; anything else, a near-date included, goes as text.
TEST(VariantArgument, ADateShapedVariantGoesAsADate) {
    struct Case {
        const char* text;
        com::VARTYPE vt;
    } cases[] = {{"2026-03-20", com::VT_DATE},       {"2026-03-20 10:30", com::VT_DATE},
                 {"2026-03-20T10:30:15", com::VT_DATE}, {"2026-03-20x", com::VT_BSTR},
                 {"2026-02-30", com::VT_BSTR},         {"{6B1D2C3A-0000-4000-8000-000000000001}", com::VT_BSTR},
                 {"20", com::VT_BSTR}};
    for (const auto& c : cases) {
        com::Variant v(variantForParameter(com::VT_VARIANT, Argument{false, c.text}));
        EXPECT_EQ(v.get()->vt, c.vt) << c.text;
    }
    com::Variant d(variantForParameter(com::VT_VARIANT, Argument{false, "2026-03-20 12:00"}));
    EXPECT_EQ(d.get()->date, 46101.5);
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

TEST_F(CallTest, ALongIsPassedAtItsLimits) {
    EXPECT_EQ(call("Policz", {"pIlosc=-2147483648", "pCena=1"}), 0);
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "pSuma=-2147483648");
}

}  // namespace
}  // namespace dravolen::tools
