/*
 * Calls the test COM object through a hand-written table of function pointers, as a C client
 * without the C++ interface would. Each c_ function takes the opaque pointer for an object whose
 * first word is that table, calls one slot with the object as first argument and hands the slot's
 * result back unchanged. The object has to be live and not null, and the caller balances the
 * references it takes.
 */
#include <stddef.h>
#include <uchar.h>

#include "tests/com/c_client.h"

_Static_assert(sizeof(CVariant) == 24, "VARIANT is 24 bytes");



/* The order is the contract, since an entry's position is its slot: IUnknown has 0 to 2, IDispatch
   3 to 6, and the interface's own methods start at 7. Moving or inserting an entry makes calls
   land in another method with arguments it does not expect. */
typedef struct TestServiceVtbl {
    int32_t (*QueryInterface)(void*, const CGuid*, void**);
    uint32_t (*AddRef)(void*);
    uint32_t (*Release)(void*);
    int32_t (*GetTypeInfoCount)(void*, uint32_t*);
    int32_t (*GetTypeInfo)(void*, uint32_t, uint32_t, void**);
    int32_t (*GetIDsOfNames)(void*, const CGuid*, char16_t**, uint32_t, uint32_t, int32_t*);
    int32_t (*Invoke)(void*, int32_t, const CGuid*, uint32_t, uint16_t, CDispParams*, CVariant*, void*,
                      uint32_t*);
    int32_t (*Zaloguj)(void*, char16_t*, char16_t*, char16_t*, char16_t**, int32_t*);
    int32_t (*Policz)(void*, int32_t, double, double, int64_t, int16_t, double*, double*, int64_t*,
                      int32_t*);
    int32_t (*Zamien)(void*, char16_t**, int32_t*, CVariant*, CVariant, CVariant*, int32_t*);
} TestServiceVtbl;

typedef struct TestService {
    const TestServiceVtbl* vtbl;
} TestService;

static const CGuid iidDispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const CGuid iidNull = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

static TestService* service(void* object) { return (TestService*)object; }

uint32_t c_add_ref(void* object) { return service(object)->vtbl->AddRef(object); }

uint32_t c_release(void* object) { return service(object)->vtbl->Release(object); }

int32_t c_query_dispatch(void* object, void** dispatch) {
    return service(object)->vtbl->QueryInterface(object, &iidDispatch, dispatch);
}

int32_t c_zaloguj(void* object, char16_t* serwer, char16_t* baza, char16_t* uzytkownik,
                  char16_t** blad, int32_t* wynik) {
    return service(object)->vtbl->Zaloguj(object, serwer, baza, uzytkownik, blad, wynik);
}

int32_t c_policz(void* object, int32_t ilosc, double cena, double data, int64_t kwota, int16_t flaga,
                 double* suma, double* nastepny, int64_t* podwojona, int32_t* wynik) {
    return service(object)->vtbl->Policz(object, ilosc, cena, data, kwota, flaga, suma, nastepny,
                                          podwojona, wynik);
}

int32_t c_zamien(void* object, char16_t** tekst, int32_t* licznik, CVariant* wartosc, CVariant wejscie,
                 CVariant* wyjscie, int32_t* wynik) {
    return service(object)->vtbl->Zamien(object, tekst, licznik, wartosc, wejscie, wyjscie, wynik);
}

int32_t c_invoke_pusta(void* object, CVariant* result) {
    CDispParams none = {NULL, NULL, 0, 0};
    uint32_t argErr = 0;
    /* The null stands where an EXCEPINFO could be passed, so details of a failure would not come
       back through this call. */
    return service(object)->vtbl->Invoke(object, 0x105, &iidNull, 0x409, 1, &none, result, NULL, &argErr);
}
