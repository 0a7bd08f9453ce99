// Reference counting, the class factory, the unload query, the thread's
// error object and the COM+ object context.
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/class_factory.h"
#include "platform/com/error_info.h"
#include "platform/com/object_context.h"
#include "tests/com/test_service.h"

namespace dravolen::com {
namespace {

using testing::ITestService;
using testing::TestService;

// The constructor always throws, so no method here ever runs; the overrides only make the class
// concrete so that the factory can try to create it.
struct FailingObject : ComObject<IDispatch> {
    // The d is written as \x64 because a hex escape takes in every hex digit that follows: a plain
    // d after \xB9 would become part of that escape.
    FailingObject() { throw std::runtime_error("B\xB3\xB9\x64 tworzenia"); }  // "Błąd" in Windows-1250
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

class ObjectTest : public ::testing::Test {
protected:
    // The thread's error object counts as a live object. One left by an earlier test would upset
    // the unload checks, so the slot is emptied before and after each test.
    void SetUp() override { SetErrorInfo(0, nullptr); }
    void TearDown() override { SetErrorInfo(0, nullptr); }
};

TEST_F(ObjectTest, QueryInterfaceAnswersTheChainAndKeepsIdentity) {
    TestService* object = new TestService();
    void* unknown = nullptr;
    void* dispatch = nullptr;
    void* service = nullptr;
    ASSERT_EQ(object->QueryInterface(IUnknown::iid, &unknown), S_OK);
    ASSERT_EQ(object->QueryInterface(IDispatch::iid, &dispatch), S_OK);
    ASSERT_EQ(object->QueryInterface(ITestService::iid, &service), S_OK);
    EXPECT_EQ(unknown, dispatch);
    EXPECT_EQ(dispatch, service);
    // Seeded with a non-null address, so the later null check proves that the failed query wrote
    // to the slot.
    void* none = &none;
    EXPECT_EQ(object->QueryInterface(IClassFactory::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IUnknown::iid, nullptr), E_POINTER);
    // The count is 1 after new and 4 after three successful queries, so this release returns 3.
    // The three below take it to 0, after which no pointer may be used.
    EXPECT_EQ(object->Release(), 3u);
    static_cast<IUnknown*>(unknown)->Release();
    static_cast<IUnknown*>(dispatch)->Release();
    EXPECT_EQ(static_cast<IUnknown*>(service)->Release(), 0u);
}

TEST_F(ObjectTest, FactoryCreatesNewObjectsAndRefusesAggregation) {
    // Counts are compared with this starting value, so the test does not depend on what else is
    // alive.
    const long before = module::liveObjects();
    ComPtr<IClassFactory> factory(new ClassFactory<TestService>());
    ComPtr<IDispatch> a, b;
    ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, a.out()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, ITestService::iid, b.out()), S_OK);
    EXPECT_NE(a.get(), b.get());  // multi-instance
    // The three are the factory itself, a and b.
    EXPECT_EQ(module::liveObjects(), before + 3);

    void* p = &p;
    // A non-null outer object is a request for aggregation.
    EXPECT_EQ(factory->CreateInstance(a.get(), IUnknown::iid, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, nullptr), E_POINTER);
    EXPECT_EQ(module::liveObjects(), before + 3);  // the refused object is gone
}

TEST_F(ObjectTest, FailedConstructionHandsOutNothing) {
    const long before = module::liveObjects();
    ComPtr<IClassFactory> factory(new ClassFactory<FailingObject>());
    void* p = &p;
    // The exception must not leave CreateInstance; it comes back as E_FAIL, with its text in the
    // thread's error object.
    EXPECT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, &p), E_FAIL);
    EXPECT_EQ(p, nullptr);
    ErrorDetails error;
    ASSERT_TRUE(takeErrorInfo(error));
    EXPECT_EQ(error.description, u"Błąd tworzenia");
    // The count returns to its start only because takeErrorInfo has already emptied the error
    // slot; the error object would otherwise still be counted alongside the factory.
    factory.reset();
    EXPECT_EQ(module::liveObjects(), before);
}

TEST_F(ObjectTest, UnloadWaitsForObjectsAndLocks) {
    // Unlike the relative counts above, this needs nothing alive in the whole module, so an object
    // leaked by an earlier test in the same process shows up here.
    ASSERT_EQ(module::canUnloadNow(), S_OK);
    IClassFactory* factory = new ClassFactory<TestService>();
    EXPECT_EQ(module::canUnloadNow(), S_FALSE);
    IUnknown* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    factory->Release();
    object->Release();
    EXPECT_EQ(module::canUnloadNow(), S_FALSE);  // the lock holds
    // Undoes LockServer(1): both work on the same module lock count, so the factory need not exist
    // any more.
    module::unlock();
    EXPECT_EQ(module::canUnloadNow(), S_OK);
    module::unlock();  // never below zero
    EXPECT_EQ(module::locks(), 0);
    // Shows that the extra unlock left no debt. Had the count gone to -1, this lock would only
    // bring it to 0 and the module would report that it can unload.
    module::lock();
    EXPECT_EQ(module::canUnloadNow(), S_FALSE);
    module::unlock();

    setErrorInfo(IDispatch::iid, u"src", u"left over");  // a live error object counts too
    EXPECT_EQ(module::canUnloadNow(), S_FALSE);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(module::canUnloadNow(), S_OK);
}

TEST_F(ObjectTest, ErrorObjectIsHandedOverOnce) {
    setErrorInfo(ITestService::iid, u"Dravolen.Test", u"Opis błędu", 17);
    IErrorInfo* info = nullptr;
    // The call empties the thread's slot and passes its reference to the caller. That is why the
    // single Release below reaches 0 and the next GetErrorInfo returns S_FALSE.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    GUID iid{};
    Bstr source, description, helpFile;
    DWORD context = 0;
    EXPECT_EQ(info->GetGUID(&iid), S_OK);
    EXPECT_EQ(info->GetSource(source.out()), S_OK);
    EXPECT_EQ(info->GetDescription(description.out()), S_OK);
    EXPECT_EQ(info->GetHelpFile(helpFile.out()), S_OK);
    EXPECT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(iid, ITestService::iid);
    EXPECT_EQ(source.str(), u"Dravolen.Test");
    EXPECT_EQ(description.str(), u"Opis błędu");
    EXPECT_EQ(helpFile.str(), u"");
    EXPECT_EQ(context, 17u);
    EXPECT_EQ(info->GetSource(nullptr), E_POINTER);
    EXPECT_EQ(info->Release(), 0u);

    // A non-null filler that is never dereferenced; it only shows that the call resets the pointer
    // when there is no error object.
    IErrorInfo* again = reinterpret_cast<IErrorInfo*>(&context);
    EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
}

TEST_F(ObjectTest, ErrorObjectBelongsToItsThreadAndIsReplaced) {
    setErrorInfo(IDispatch::iid, u"a", u"first");
    setErrorInfo(IDispatch::iid, u"b", u"second");
    bool otherThreadSawOne = true;
    // The flag starts as true, so the other thread has to write false itself. The join comes
    // before the flag is read, so there is no race.
    std::thread([&] {
        ErrorDetails e;
        otherThreadSawOne = takeErrorInfo(e);
    }).join();
    EXPECT_FALSE(otherThreadSawOne);
    ErrorDetails e;
    ASSERT_TRUE(takeErrorInfo(e));
    EXPECT_EQ(e.description, u"second");
    EXPECT_FALSE(takeErrorInfo(e));
}

TEST_F(ObjectTest, ObjectContextIsAbsentUnlessInstalled) {
    EXPECT_EQ(ObjectContext::current(), nullptr);
    EXPECT_FALSE(objectContextIsInTransaction());
    objectContextSetAbort();  // nothing to vote on

    ObjectContext transaction(true);
    {
        ScopedObjectContext scope(transaction);
        EXPECT_TRUE(objectContextIsInTransaction());
        objectContextSetAbort();
        objectContextSetAbort();
        bool seenElsewhere = true;
        // The current context belongs to a thread, so a new thread sees none even while the scope
        // here is active.
        std::thread([&] { seenElsewhere = objectContextIsInTransaction(); }).join();
        EXPECT_FALSE(seenElsewhere);

        ObjectContext plain(false);
        // The inner scope hides the transaction until the block ends. Locals are destroyed in
        // reverse order, so inner goes before plain, and the outer scope goes last.
        ScopedObjectContext inner(plain);
        EXPECT_FALSE(objectContextIsInTransaction());
    }
    // Only the two votes cast inside the scope count; the call made before a context was installed
    // left no trace.
    EXPECT_EQ(transaction.abortVotes(), 2);
    EXPECT_EQ(ObjectContext::current(), nullptr);
}

}  // namespace
}  // namespace dravolen::com
