#pragma once
/* COM's binary layout as a plain C client sees it: no header of the library,
   only the structures it passes across its vtables. */
#include <stdint.h>
#include <uchar.h>

typedef struct CVariant {
    uint16_t vt, r1, r2, r3;
    union {
        int32_t lVal;
        double dblVal;
        char16_t* bstrVal;
        void* parray;
        void* byref;
        struct {
            void* a;
            void* b;
        } record;
    } u;
} CVariant;

typedef struct CGuid {
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
} CGuid;

typedef struct CDispParams {
    CVariant* args;
    int32_t* named;
    uint32_t count, namedCount;
} CDispParams;
