// A client that knows nothing but COM's binary layout: it loads a copy of
// the library, registers it, creates the object through the class factory
// and calls raw vtable slots and IDispatch.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using HRESULT = std::int32_t;
using BSTR = char16_t*;
// Sixteen bytes with no padding (4 + 2 + 2 + 8), the layout COM gives a GUID. Its address goes to
// the library as it stands, so a member of another size would shift the id.
struct Guid {
    std::uint32_t a;
    std::uint16_t b, c;
    std::uint8_t d[8];
};
const Guid kClsid{0x131B425F, 0xD9AF, 0x442F, {0xA0, 0x0E, 0xFC, 0x67, 0x2E, 0x33, 0x99, 0xBA}};
const Guid kIidKsiegowanie{0xB2E4EB5B, 0x59DA, 0x4457, {0xB9, 0x0A, 0x41, 0xE5, 0xF9, 0x97, 0xDA, 0x88}};
const Guid kIidClassFactory{0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const Guid kIidNull{};

// VARIANT: 2 bytes of type, 6 reserved, 16 of value.
struct Variant {
    std::uint16_t vt;
    std::uint16_t r1, r2, r3;
    // pad makes the union 16 bytes wide although the members in use need 8 at most.
    union {
        std::int32_t lVal;
        BSTR bstrVal;
        void* byref;
        std::uint64_t pad[2];
    };
};
// DispParams.args is an array the callee steps through by its own VARIANT size; with another size
// here it would look for the second argument at the wrong address.
static_assert(sizeof(Variant) == 24);
// Passed by address to Invoke, so the order and widths of the fields are part of the binary
// contract. The array stays the caller's.
struct DispParams {
    Variant* args;
    std::int32_t* named;
    std::uint32_t count, namedCount;
};

// The first word of a COM object points to its table of functions, and index counts from 0 with
// the three IUnknown slots first. The result is a plain function pointer, so F has to name the
// object as first parameter and the caller has to pass it.
template <class F>
F slot(void* object, int index) {
    return reinterpret_cast<F>((*reinterpret_cast<void***>(object))[index]);
}

class RawClient : public ::testing::Test {
protected:
    // The registry path is set before load(), because registration runs there. The library is
    // copied so that the files read or written beside it stay in this test's folder.
    void SetUp() override {
        ::setenv("DRAVOLEN_REGISTRY", dir.file("registry").c_str(), 1);
        library = dir.file("libdravolen.so");
        std::filesystem::copy_file(DRAVOLEN_LIBRARY_FILE, library);
    }
    // The object goes before the library: the code of Release lies in the library that dlclose may
    // unmap.
    void TearDown() override {
        if (object) slot<std::uint32_t (*)(void*)>(object, 2)(object);  // Release
        if (handle) dlclose(handle);
        ::unsetenv("DRAVOLEN_REGISTRY");
    }

    void load() {
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can tell its name, and not
        // at some later call. RTLD_LOCAL keeps the symbols out of the global scope, so they are
        // looked up through the handle.
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        sysAlloc = reinterpret_cast<BSTR (*)(const char16_t*)>(dlsym(handle, "SysAllocString"));
        sysFree = reinterpret_cast<void (*)(BSTR)>(dlsym(handle, "SysFreeString"));
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer"));
        ASSERT_TRUE(sysAlloc && sysFree && reg);
        ASSERT_EQ(reg(), 0);
    }

    // Needs load() first for the handle. The result lands in object, which TearDown releases.
    void create() {
        auto getClassObject = reinterpret_cast<HRESULT (*)(const Guid*, const Guid*, void**)>(
            dlsym(handle, "DllGetClassObject"));
        ASSERT_NE(getClassObject, nullptr);
        void* factory = nullptr;
        ASSERT_EQ(getClassObject(&kClsid, &kIidClassFactory, &factory), 0);
        // IClassFactory::CreateInstance is slot 3.
        ASSERT_EQ((slot<HRESULT (*)(void*, void*, const Guid*, void**)>(factory, 3)(factory, nullptr,
                                                                                     &kIidKsiegowanie, &object)),
                  0);
        // Slot 2 is Release: the factory is needed for one creation, and the object holds its own
        // reference.
        slot<std::uint32_t (*)(void*)>(factory, 2)(factory);
    }

    dravolen::testing::TempFolder dir;
    std::string library;
    void* handle = nullptr;
    // Null means there is nothing to release, so a test that releases the object itself has to set
    // it back to null.
    void* object = nullptr;
    BSTR (*sysAlloc)(const char16_t*) = nullptr;
    void (*sysFree)(BSTR) = nullptr;
};

TEST_F(RawClient, HurtZalogujAtSlot75) {
    load();
    create();
    BSTR s = sysAlloc(u"s"), b = sysAlloc(u"b"), u = sysAlloc(u"u");
    BSTR pblad = reinterpret_cast<BSTR>(0x1);  // garbage in an [out] parameter is overwritten, not freed
    // A start value other than the expected 0 shows that the call wrote the result.
    std::int32_t wynik = -5;
    auto hurtZaloguj = slot<HRESULT (*)(void*, BSTR, BSTR, BSTR, BSTR*, std::int32_t*)>(object, 75);
    EXPECT_EQ(hurtZaloguj(object, s, b, u, &pblad, &wynik), 0);
    EXPECT_EQ(pblad, nullptr);
    EXPECT_EQ(wynik, 0);
    for (BSTR x : {s, b, u}) sysFree(x);
}

TEST_F(RawClient, HurtZalogujThroughIDispatch) {
    load();
    create();
    // Written in lower case on purpose: the lookup has to find HurtZaloguj whatever the case of
    // the letters.
    char16_t name[] = u"hurtzaloguj";
    char16_t* names[] = {name};
    std::int32_t dispid = 0;
    // IDispatch::GetIDsOfNames is slot 5, Invoke slot 6.
    ASSERT_EQ((slot<HRESULT (*)(void*, const Guid*, char16_t**, std::uint32_t, std::uint32_t, std::int32_t*)>(
                  object, 5)(object, &kIidNull, names, 1, 0, &dispid)),
              0);
    EXPECT_EQ(dispid, 0x16A);

    BSTR pblad = nullptr;
    Variant args[4] = {};
    // Invoke takes arguments in reverse, so args[3] is the first text and args[0] is pblad. The
    // method's wynik is no argument here; it comes back in result, as a 32-bit integer (vt 3).
    args[0].vt = 8 | 0x4000;  // the last parameter first: pblad, BSTR by reference
    args[0].byref = &pblad;
    for (int i = 1; i < 4; ++i) {
        args[i].vt = 8;
        args[i].bstrVal = sysAlloc(u"x");
    }
    DispParams params{args, nullptr, 4, 0};
    Variant result = {};
    auto invoke = slot<HRESULT (*)(void*, std::int32_t, const Guid*, std::uint32_t, std::uint16_t, DispParams*,
                                   Variant*, void*, std::uint32_t*)>(object, 6);
    EXPECT_EQ(invoke(object, dispid, &kIidNull, 0, 1, &params, &result, nullptr, nullptr), 0);
    EXPECT_EQ(result.vt, 3);
    EXPECT_EQ(result.lVal, 0);
    sysFree(pblad);  // the [out] text the call handed back is the caller's
    pblad = nullptr;

    params.count = 5;  // one argument too many
    // The copies share the BSTRs of args and do not duplicate them, so the texts are freed once,
    // through args.
    Variant five[5] = {args[0], args[1], args[2], args[3], {}};
    params.args = five;
    EXPECT_EQ(invoke(object, dispid, &kIidNull, 0, 1, &params, &result, nullptr, nullptr),
              static_cast<HRESULT>(0x8002000E));  // DISP_E_BADPARAMCOUNT
    // Starts at 1 because args[0] holds the address of pblad and no text of its own.
    for (int i = 1; i < 4; ++i) sysFree(args[i].bstrVal);
}

// The library's log lies beside it; CZY_DEBUGOWANIE decides the debug line.
TEST_F(RawClient, CreationWritesOneDebugLineWhenDebuggingIsOn) {
    for (const char* flag : {"T", "N"}) {
        SCOPED_TRACE(flag);
        dir.write("VamFK.ini", std::string("[VAMFK]\r\nZAPISAC_BLAD_DO_PLIKU=T\r\nCZY_DEBUGOWANIE=") + flag + "\r\n");
        // Without this the second round would count the line the first one wrote.
        std::filesystem::remove(dir.file("libdravolen.log"));
        // The library is loaded once for both rounds, so the differing counts show that the
        // setting is read again after loading, when an object is created.
        if (!handle) load();
        create();
        slot<std::uint32_t (*)(void*)>(object, 2)(object);
        object = nullptr;
        std::string log = dravolen::testing::readFile(dir.file("libdravolen.log"));
        std::size_t count = 0;
        for (std::size_t at = log.find("## DEBUG ## Po inicjalizacji"); at != std::string::npos;
             at = log.find("## DEBUG ## Po inicjalizacji", at + 1))
            ++count;
        EXPECT_EQ(count, flag[0] == 'T' ? 1u : 0u);
    }
}

}  // namespace
