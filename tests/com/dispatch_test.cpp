// The generic IDispatch on the test interface, and the same object called
// through its raw vtable by a C client.
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/error_info.h"
#include "platform/text/oledate.h"
#include "tests/com/c_client.h"
#include "tests/com/test_service.h"

namespace dravolen::com::testing {
namespace {

// These have to agree with the ids in the interface's description. The C client spells out 0x105
// by itself, so kPusta cannot be changed here alone.
constexpr DISPID kZaloguj = 0x101, kPolicz = 0x102, kZamien = 0x103, kZawiedz = 0x104, kPusta = 0x105;

// One dispatch call: arguments given in their natural order, named ones by
// parameter position.
struct DispatchCall {
    // Values put into positional and named belong to this struct, whose destructor clears them. A
    // by-reference one merely points at the test's variable, which clearing leaves alone.
    std::vector<VARIANT> positional;
    std::vector<std::pair<DISPID, VARIANT>> named;
    VARIANT result = makeEmpty();
    EXCEPINFO excep{};
    // An index no argument list here reaches, so a check against 0 cannot pass on a field that was
    // never written.
    UINT argErr = 12345;

    HRESULT invoke(IDispatch* d, DISPID member, WORD flags = DISPATCH_METHOD) {
        std::vector<VARIANT> args;
        std::vector<DISPID> ids;
        // DISPPARAMS wants the named arguments first and the positional ones after them in
        // reverse. With named 2 and 3 and one positional "srv", the array is value 2, value 3,
        // "srv" and the ids are 2, 3. The copies in args share their strings with the originals
        // and must not be cleared as well, or the strings would be freed twice.
        for (auto& [id, v] : named) {
            args.push_back(v);
            ids.push_back(id);
        }
        for (auto it = positional.rbegin(); it != positional.rend(); ++it) args.push_back(*it);
        DISPPARAMS dp{args.empty() ? nullptr : args.data(), ids.empty() ? nullptr : ids.data(),
                      static_cast<UINT>(args.size()), static_cast<UINT>(ids.size())};
        return d->Invoke(member, IID_NULL, 0x409, flags, &dp, &result, &excep, &argErr);
    }
    ~DispatchCall() {
        for (VARIANT& v : positional) VariantClear(&v);
        for (auto& [id, v] : named) VariantClear(&v);
        VariantClear(&result);
        clearExcepInfo(&excep);
    }
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        baseline_ = module::liveObjects();
        service_ = new TestService();
    }
    void TearDown() override {
        // The fixture holds the last reference, so any other result means that a test or a call
        // kept one.
        EXPECT_EQ(service_->Release(), 0u);
        // A failed call may leave an error object on this thread. It is dropped before the count
        // below, so that it is not taken for a leak and does not reach the next test.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(module::liveObjects(), baseline_);
    }
    // This and iface() lend the pointer without adding a reference, so tests do not release what
    // they get here.
    IDispatch* dispatch() { return service_; }
    ITestService* iface() { return service_; }

    TestService* service_ = nullptr;
    long baseline_ = 0;
};

TEST_F(DispatchTest, PositionalArgumentsAndByRefOutput) {
    Bstr blad;
    DispatchCall call;
    call.positional = {makeBstr(u"srv"), makeBstr(u"baza"), makeBstr(u"jan"), makeByRef(VT_BSTR, blad.out())};
    ASSERT_EQ(call.invoke(dispatch(), kZaloguj), S_OK);
    EXPECT_EQ(blad.str(), u"srv|baza|jan");
    EXPECT_EQ(call.result.vt, VT_I4);
    EXPECT_EQ(call.result.lVal, 0);
}

TEST_F(DispatchTest, PropertyGetIsAcceptedForMethods) {
    DispatchCall call;
    // An Automation client cannot always tell a method without arguments from a property and may
    // ask for it with the get flag.
    ASSERT_EQ(call.invoke(dispatch(), kPusta, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(call.result.lVal, 42);
}

TEST_F(DispatchTest, NamedArgumentsByPositionAndMissingOnesEmpty) {
    // The first name is the member and the others are its parameters, whose ids are their
    // zero-based positions: 2 for the user and 3 for the error text. The letter case differs on
    // purpose from the described names.
    OLECHAR* names[] = {const_cast<OLECHAR*>(u"ZALOGUJ"), const_cast<OLECHAR*>(u"puzytkownik"),
                        const_cast<OLECHAR*>(u"pBlad")};
    DISPID ids[3];
    ASSERT_EQ(dispatch()->GetIDsOfNames(IID_NULL, names, 3, 0x409, ids), S_OK);
    EXPECT_EQ(ids[0], kZaloguj);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 3);

    Bstr blad;
    DispatchCall call;
    call.positional = {makeBstr(u"srv")};
    call.named = {{ids[1], makeBstr(u"jan")}, {ids[2], makeByRef(VT_BSTR, blad.out())}};
    ASSERT_EQ(call.invoke(dispatch(), kZaloguj), S_OK);
    EXPECT_EQ(blad.str(), u"srv||jan");  // pBaza not passed: the empty text
    EXPECT_EQ(call.result.lVal, -1);
}

TEST_F(DispatchTest, OmittedMarkerAndMissingOutputsAreDropped) {
    DispatchCall call;
    // A VT_ERROR variant with this code is Automation's marker for an argument left out, so the
    // method answers -1 just as when the database is not passed at all. The error text has no
    // reference to go to and is dropped without failing the call.
    call.positional = {makeBstr(u"srv"), makeError(DISP_E_PARAMNOTFOUND), makeBstr(u"jan")};
    ASSERT_EQ(call.invoke(dispatch(), kZaloguj), S_OK);
    EXPECT_EQ(call.result.lVal, -1);
}

TEST_F(DispatchTest, ConvertsByTheDescribedTypeDateApartFromDouble) {
    double suma = 0;
    DATE nastepny = 0;
    Bstr podwojona;  // a currency output asked for as text
    DispatchCall call;
    // The texts are converted before the method runs: "3" times "12,5" gives 37.5, so a decimal
    // comma is read, and the amount "10.25" with a point doubles to 20.5. The date comes back one
    // day later, on 2 March.
    call.positional = {makeBstr(u"3"),          makeBstr(u"12,5"),         makeBstr(u"2024-03-01"),
                       makeBstr(u"10.25"),      makeBstr(u"true"),         makeByRef(VT_R8, &suma),
                       makeByRef(VT_DATE, &nastepny), makeByRef(VT_BSTR, podwojona.out())};
    ASSERT_EQ(call.invoke(dispatch(), kPolicz), S_OK);
    EXPECT_DOUBLE_EQ(suma, 37.5);
    text::DateParts p = text::decodeDate(nastepny);
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 2);
    EXPECT_EQ(podwojona.str(), u"20.5");
    EXPECT_EQ(call.result.lVal, 1);

    DispatchCall dateAsPrice;  // a date text where a DOUBLE is described
    // A price and a date both travel as a C double, so only the description tells them apart.
    // Without that a date text would pass as a day number.
    dateAsPrice.positional = {makeI4(1), makeBstr(u"2024-03-01")};
    EXPECT_EQ(dateAsPrice.invoke(dispatch(), kPolicz), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(dateAsPrice.argErr, 0u);  // rgvarg holds the last argument first
}

TEST_F(DispatchTest, ReportsTheArgumentThatCannotBeCoerced) {
    DispatchCall call;
    call.positional = {makeI4(1), makeR8(2), makeBstr(u"nie data"), makeCy(0), makeBool(false)};
    EXPECT_EQ(call.invoke(dispatch(), kPolicz), DISP_E_TYPEMISMATCH);
    // The unreadable date is the middle one of five, so its index is 2 counted from either end.
    EXPECT_EQ(call.argErr, 2u);

    DispatchCall overflow;
    // 1e12 is a good number but lies beyond the 2147483647 a LONG can hold, hence overflow and not
    // a type mismatch.
    overflow.positional = {makeR8(1e12)};
    EXPECT_EQ(overflow.invoke(dispatch(), kPolicz), DISP_E_OVERFLOW);
    EXPECT_EQ(overflow.argErr, 0u);
}

TEST_F(DispatchTest, InOutValuesGoBackThroughTheirReferences) {
    BSTR tekst = SysAllocString(u"abc");
    std::int32_t licznik = 41;
    // wyjscie starts out holding a string, so storing the answer there has to release that text
    // first or it would leak.
    VARIANT wartosc = makeI4(5), wyjscie = makeBstr(u"to be replaced");
    DispatchCall call;
    call.positional = {makeByRef(VT_BSTR, &tekst), makeByRef(VT_I4, &licznik), makeByRef(VT_VARIANT, &wartosc),
                       makeBstr(u"nowa"), makeByRef(VT_VARIANT, &wyjscie)};
    // The method appends "!" to the text, adds one to the counter, moves the old 5 from wartosc to
    // wyjscie and puts the passed "nowa" in its place. Its result is the variant type of that
    // passed value.
    ASSERT_EQ(call.invoke(dispatch(), kZamien), S_OK);
    EXPECT_EQ(bstrView(tekst), u"abc!");
    EXPECT_EQ(licznik, 42);
    EXPECT_EQ(wartosc.vt, VT_BSTR);
    EXPECT_EQ(bstrView(wartosc.bstrVal), u"nowa");
    EXPECT_EQ(wyjscie.vt, VT_I4);
    EXPECT_EQ(wyjscie.lVal, 5);
    EXPECT_EQ(call.result.lVal, VT_BSTR);
    // What came back through the references belongs to the test; the destructor of DispatchCall
    // does not free it.
    SysFreeString(tekst);
    VariantClear(&wartosc);
    VariantClear(&wyjscie);
}

// An [in, out] text given by reference reaches the method as the caller's
// own string, not a copy: the method frees it and puts its answer, which
// goes back (as COM's rule has it). A call refused before the method runs
// leaves the caller's string as it was; a text given by value is the
// method's copy, and the caller's stays.
TEST_F(DispatchTest, AnInOutTextByReferenceIsHandedOverNotCopied) {
    BSTR tekst = SysAllocString(u"abc");
    {
        // The block ends the call before tekst is read again, so the check also covers the
        // clean-up of the by-reference arguments.
        std::int32_t licznik = 1;
        DispatchCall call;
        call.positional = {makeByRef(VT_BSTR, &tekst), makeByRef(VT_I4, &licznik), makeEmpty(), makeEmpty()};
        ASSERT_EQ(call.invoke(dispatch(), kZamien), S_OK);
    }
    EXPECT_EQ(bstrView(tekst), u"abc!");

    // The address is kept because a copy with the same text would pass a comparison by content.
    const BSTR przed = tekst;
    {
        DispatchCall refused;
        // The text converts well and the second argument fails, so by then tekst must not have
        // been given away for good. The bad one is the last of two, hence index 0.
        refused.positional = {makeByRef(VT_BSTR, &tekst), makeBstr(u"nie liczba")};
        EXPECT_EQ(refused.invoke(dispatch(), kZamien), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(refused.argErr, 0u);
    }
    EXPECT_EQ(tekst, przed);
    EXPECT_EQ(bstrView(tekst), u"abc!");
    SysFreeString(tekst);

    DispatchCall byValue;
    byValue.positional = {makeBstr(u"xyz")};
    const BSTR wlasny = byValue.positional[0].bstrVal;
    ASSERT_EQ(byValue.invoke(dispatch(), kZamien), S_OK);
    EXPECT_EQ(byValue.positional[0].bstrVal, wlasny);
    EXPECT_EQ(bstrView(wlasny), u"xyz");
}

TEST_F(DispatchTest, OutputsPassedByValueAreDroppedAndMissingVariantIsNull) {
    DispatchCall call;
    // Plain values leave no place to write to, so the changed text, counter and variant are lost
    // and the call still succeeds. A VARIANT that is not passed arrives as VT_NULL, unlike a
    // missing text, which arrives empty.
    call.positional = {makeBstr(u"abc"), makeI4(1), makeI4(5)};
    ASSERT_EQ(call.invoke(dispatch(), kZamien), S_OK);
    EXPECT_EQ(call.positional[0].vt, VT_BSTR);
    EXPECT_EQ(bstrView(call.positional[0].bstrVal), u"abc");
    EXPECT_EQ(call.result.lVal, VT_NULL);  // pWejscie not passed
}

TEST_F(DispatchTest, AnOutputThatDoesNotFitTheCallersReferenceIsReported) {
    std::int32_t suma = 0;  // a DOUBLE output into a LONG reference
    DispatchCall call;
    // The arguments all convert and the method runs; the failure comes on the way back, when 1
    // times 1e12 does not fit the LONG. An error code here therefore does not mean that nothing
    // was done. The reference is the last argument, so its index is 0.
    call.positional = {makeI4(1), makeR8(1e12), makeDate(0), makeCy(0), makeBool(false), makeByRef(VT_I4, &suma)};
    EXPECT_EQ(call.invoke(dispatch(), kPolicz), DISP_E_OVERFLOW);
    EXPECT_EQ(call.argErr, 0u);
}

TEST_F(DispatchTest, MethodFailureBecomesAnExceptionWithTheErrorObject) {
    Bstr blad;
    DispatchCall call;
    call.positional = {makeBstr(u"dysk"), makeByRef(VT_BSTR, blad.out())};
    ASSERT_EQ(call.invoke(dispatch(), kZawiedz), DISP_E_EXCEPTION);
    // In EXCEPINFO just one of wCode and scode may be set. The HRESULT goes into scode, so wCode
    // has to stay 0.
    EXPECT_EQ(call.excep.wCode, 0);
    EXPECT_EQ(call.excep.scode, E_UNEXPECTED);
    EXPECT_EQ(bstrView(call.excep.bstrSource), kTestSource);
    EXPECT_EQ(bstrView(call.excep.bstrDescription), u"Awaria: dysk");
    EXPECT_EQ(blad.str(), u"przed");  // what was written before the failure
    // A failed method has no return value to give, so the result is left empty.
    EXPECT_EQ(call.result.vt, VT_EMPTY);
    IErrorInfo* left = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);  // handed over into EXCEPINFO
}

TEST_F(DispatchTest, WithoutExcepInfoTheErrorObjectStaysForTheCaller) {
    VARIANT arg = makeBstr(u"x");
    DISPPARAMS dp{&arg, nullptr, 1, 0};
    // Nobody can receive the details in this call, so Invoke has to leave them on the thread,
    // where takeErrorInfo finds them along with the id of the interface that failed.
    EXPECT_EQ(dispatch()->Invoke(kZawiedz, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr),
              DISP_E_EXCEPTION);
    ErrorDetails error;
    ASSERT_TRUE(takeErrorInfo(error));
    EXPECT_EQ(error.iid, ITestService::iid);
    EXPECT_EQ(error.description, u"Awaria: x");
    VariantClear(&arg);
}

TEST_F(DispatchTest, RefusesBadCallsWithoutCrashing) {
    // One more than Zaloguj takes: its fifth described parameter is the return value and does not
    // count as an argument. Plain integers own nothing, so they need no clearing.
    VARIANT args[5] = {makeI4(1), makeI4(2), makeI4(3), makeI4(4), makeI4(5)};
    DISPID named[] = {7};
    // Counts have to be checked before the arrays are read: one row announces two named ids where
    // the array holds one, others announce arguments or ids with a null array. Id 7 lies outside
    // the positions 0 to 3.
    struct Case {
        const char* name;
        DISPID member;
        WORD flags;
        DISPPARAMS params;
        bool nullParams;
        HRESULT hr;
    } cases[] = {
        {"too many", kZaloguj, DISPATCH_METHOD, {args, nullptr, 5, 0}, false, DISP_E_BADPARAMCOUNT},
        {"unknown member", 0x999, DISPATCH_METHOD, {nullptr, nullptr, 0, 0}, false, DISP_E_MEMBERNOTFOUND},
        {"property put", kPusta, DISPATCH_PROPERTYPUT, {nullptr, nullptr, 0, 0}, false, DISP_E_MEMBERNOTFOUND},
        {"no params", kPusta, DISPATCH_METHOD, {}, true, E_INVALIDARG},
        {"args without array", kZaloguj, DISPATCH_METHOD, {nullptr, nullptr, 2, 0}, false, E_INVALIDARG},
        {"more named than args", kZaloguj, DISPATCH_METHOD, {args, named, 1, 2}, false, E_INVALIDARG},
        {"named without ids", kZaloguj, DISPATCH_METHOD, {args, nullptr, 1, 1}, false, E_INVALIDARG},
        {"named out of range", kZaloguj, DISPATCH_METHOD, {args, named, 1, 1}, false, DISP_E_PARAMNOTFOUND},
    };
    for (Case& c : cases)
        EXPECT_EQ(dispatch()->Invoke(c.member, IID_NULL, 0, c.flags, c.nullParams ? nullptr : &c.params,
                                     nullptr, nullptr, nullptr),
                  c.hr)
            << c.name;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(dispatch()->Invoke(kPusta, IDispatch::iid, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);

    // Both ids name position 0. The first is accepted and the second is the one at fault, so
    // argErr is its index, 1.
    DISPID twice[] = {0, 0};
    DISPPARAMS dup{args, twice, 2, 2};
    UINT argErr = 99;
    EXPECT_EQ(dispatch()->Invoke(kZaloguj, IID_NULL, 0, DISPATCH_METHOD, &dup, nullptr, nullptr, &argErr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argErr, 1u);
}

TEST_F(DispatchTest, NamesAreResolvedWithoutRegardToCase) {
    OLECHAR* names[] = {const_cast<OLECHAR*>(u"policz"), const_cast<OLECHAR*>(u"PCENA"),
                        const_cast<OLECHAR*>(u"nieMa"), const_cast<OLECHAR*>(u"wynik"),
                        const_cast<OLECHAR*>(u"pdata")};
    DISPID ids[5];
    // An unknown name does not end the search: its own id becomes DISPID_UNKNOWN, the names after
    // it are still looked up, and the return code tells that some failed. So "pdata" at the end
    // still gives 2.
    EXPECT_EQ(dispatch()->GetIDsOfNames(IID_NULL, names, 5, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], kPolicz);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    EXPECT_EQ(ids[3], DISPID_UNKNOWN);  // the retval is no dispatch argument
    EXPECT_EQ(ids[4], 2);

    // Parameter names mean something only within a member. With the member unknown, "pCena" cannot
    // be resolved either, though it exists in Policz.
    OLECHAR* unknown[] = {const_cast<OLECHAR*>(u"Brak"), const_cast<OLECHAR*>(u"pCena")};
    EXPECT_EQ(dispatch()->GetIDsOfNames(IID_NULL, unknown, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(dispatch()->GetIDsOfNames(IDispatch::iid, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(dispatch()->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr), E_POINTER);

    UINT count = 7;
    EXPECT_EQ(dispatch()->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Starts as a non-null pointer, so the check below proves that the refused call cleared it. It
    // is never dereferenced.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&count);
    EXPECT_EQ(dispatch()->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
}

TEST_F(DispatchTest, DescriptionGivesTypesAsTheCSignatureHasThem) {
    const InterfaceDescription& d = ITestService::description();
    ASSERT_EQ(d.methods().size(), 5u);
    const MethodDescription& zaloguj = methodOf(d, kZaloguj);
    EXPECT_STREQ(zaloguj.name, "Zaloguj");
    EXPECT_EQ(zaloguj.slot, 7);
    // Four arguments and the return value, which is described as a last parameter of its own.
    ASSERT_EQ(zaloguj.params.size(), 5u);
    EXPECT_EQ(zaloguj.params[0].vt, VT_BSTR);
    EXPECT_EQ(zaloguj.params[3].vt, VT_BSTR | VT_BYREF);
    EXPECT_EQ(zaloguj.params[3].direction, ParamDirection::Out);
    EXPECT_STREQ(zaloguj.params[4].name, "wynik");
    EXPECT_EQ(zaloguj.params[4].vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(zaloguj.params[4].direction, ParamDirection::Retval);
    const MethodDescription* policz = d.findByName(std::string_view("POLICZ"));
    ASSERT_NE(policz, nullptr);
    EXPECT_EQ(policz->params[1].vt, VT_R8);
    EXPECT_EQ(policz->params[2].vt, VT_DATE);
    EXPECT_EQ(methodOf(d, kZamien).params[2].vt, VT_VARIANT | VT_BYREF);
    EXPECT_EQ(methodOf(d, kZamien).params[2].direction, ParamDirection::InOut);
    EXPECT_EQ(methodOf(d, kZamien).params[3].vt, VT_VARIANT);
    EXPECT_EQ(methodOf(d, kPusta).params.size(), 1u);
    EXPECT_THROW(methodOf(d, 0x999), std::logic_error);
    // A description that does not fit the method's signature is refused.
    EXPECT_THROW(describeMethod<&ITestService::Zaloguj>("Zaloguj", kZaloguj, 7, {retvalParam()}),
                 std::logic_error);
}

TEST_F(DispatchTest, CClientCallsTheRawVtable) {
    // The pointer goes through ITestService before it loses its type, because the C client takes
    // the first word as that interface's table.
    void* object = iface();
    // The object was created with a count of 1, so adding gives 2 and releasing brings it back to
    // 1.
    EXPECT_EQ(c_add_ref(object), 2u);
    EXPECT_EQ(c_release(object), 1u);

    void* d = nullptr;
    ASSERT_EQ(c_query_dispatch(object, &d), S_OK);
    EXPECT_EQ(d, static_cast<void*>(dispatch()));
    // QueryInterface added a reference. If it were kept, the Release in TearDown would not reach
    // 0.
    c_release(d);

    Bstr serwer(u"srv"), baza(u"baza"), uzytkownik(u"jan"), blad;
    std::int32_t wynik = 99;
    ASSERT_EQ(c_zaloguj(object, serwer.get(), baza.get(), uzytkownik.get(), blad.out(), &wynik), S_OK);
    EXPECT_EQ(blad.str(), u"srv|baza|jan");
    EXPECT_EQ(wynik, 0);

    double suma = 0, nastepny = 0;
    std::int64_t podwojona = 0;
    ASSERT_EQ(c_policz(object, 4, 2.5, 100.0, 12345, VARIANT_TRUE, &suma, &nastepny, &podwojona, &wynik), S_OK);
    // 4 times 2.5 is 10, the day number 100 becomes 101, and the raw currency integer 12345, which
    // stands for 1.2345, doubles to 24690.
    EXPECT_DOUBLE_EQ(suma, 10.0);
    EXPECT_DOUBLE_EQ(nastepny, 101.0);
    EXPECT_EQ(podwojona, 24690);
    EXPECT_EQ(wynik, 1);

    BSTR tekst = SysAllocString(u"x");
    std::int32_t licznik = 1;
    VARIANT wartosc = makeI4(3), wyjscie = makeEmpty(), wejscie = makeBstr(u"w");
    CVariant in;
    static_assert(sizeof in == sizeof wejscie);
    // The C and C++ structs are different types with the same bytes, so the content is copied
    // over. Both now point to one string, and only wejscie is cleared at the end.
    std::memcpy(&in, &wejscie, sizeof in);
    ASSERT_EQ(c_zamien(object, &tekst, &licznik, reinterpret_cast<CVariant*>(&wartosc), in,
                       reinterpret_cast<CVariant*>(&wyjscie), &wynik),
              S_OK);
    EXPECT_EQ(bstrView(tekst), u"x!");
    EXPECT_EQ(licznik, 2);
    EXPECT_EQ(bstrView(wartosc.bstrVal), u"w");
    EXPECT_EQ(wyjscie.lVal, 3);
    EXPECT_EQ(wynik, VT_BSTR);
    SysFreeString(tekst);
    VariantClear(&wartosc);
    VariantClear(&wyjscie);
    VariantClear(&wejscie);

    CVariant result{};
    ASSERT_EQ(c_invoke_pusta(object, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.u.lVal, 42);
}

TEST_F(DispatchTest, CallsFromAnotherThreadAnswerWrongThread) {
    HRESULT viaDispatch = S_OK, viaVtable = S_OK;
    // The object answers only on the thread that made it, by either route. The lambda just stores
    // the codes, and they are compared after the join, when no other thread touches them. The last
    // call shows that the refusals left the object working.
    std::thread other([&] {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        viaDispatch = dispatch()->Invoke(kPusta, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
        LONG wynik = 0;
        viaVtable = iface()->Pusta(&wynik);
    });
    other.join();
    EXPECT_EQ(viaDispatch, RPC_E_WRONG_THREAD);
    EXPECT_EQ(viaVtable, RPC_E_WRONG_THREAD);
    LONG wynik = 0;
    EXPECT_EQ(iface()->Pusta(&wynik), S_OK);
    EXPECT_EQ(wynik, 42);
}

TEST_F(DispatchTest, FrameEmptiesOutTextsOnEntry) {
    BSTR blad = reinterpret_cast<BSTR>(0x1);  // what an uninitialised [out] may hold
    LONG wynik = 0;
    // The old pointer must be overwritten unread and unfreed, since 0x1 is no string. The text
    // that comes back was stored by the method before it failed.
    EXPECT_EQ(iface()->Zawiedz(nullptr, &blad, &wynik), E_UNEXPECTED);
    EXPECT_EQ(bstrView(blad), u"przed");
    SysFreeString(blad);
    // Without a place for the return value the call is refused instead of writing through null.
    EXPECT_EQ(iface()->Pusta(nullptr), E_POINTER);
}

}  // namespace
}  // namespace dravolen::com::testing
