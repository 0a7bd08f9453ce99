#pragma once
// Calls made by a plain C client that knows only COM's binary layout of the
// test interface: its own struct of function pointers, no header of ours.
#include <stdint.h>

#include "tests/support/c_abi.h"

#ifdef __cplusplus
extern "C" {
#endif


uint32_t c_add_ref(void* object);
uint32_t c_release(void* object);
// QueryInterface for IDispatch (slot 0); the pointer out, the HRESULT back.
int32_t c_query_dispatch(void* object, void** dispatch);
// Zaloguj in slot 7.
int32_t c_zaloguj(void* object, char16_t* serwer, char16_t* baza, char16_t* uzytkownik,
                  char16_t** blad, int32_t* wynik);
// Policz in slot 8: LONG, double, DATE, CY, VARIANT_BOOL by value.
int32_t c_policz(void* object, int32_t ilosc, double cena, double data, int64_t kwota, int16_t flaga,
                 double* suma, double* nastepny, int64_t* podwojona, int32_t* wynik);
// Zamien in slot 9, the VARIANT pWejscie passed by value.
int32_t c_zamien(void* object, char16_t** tekst, int32_t* licznik, CVariant* wartosc, CVariant wejscie,
                 CVariant* wyjscie, int32_t* wynik);
// Invoke (slot 6) of DISPID 0x105 without arguments.
int32_t c_invoke_pusta(void* object, CVariant* result);

#ifdef __cplusplus
}
#endif
