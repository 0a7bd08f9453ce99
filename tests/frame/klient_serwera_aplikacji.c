/*
 * Calls an application server object from plain C, either directly through its table of functions
 * or by name through Invoke, as the way argument selects. Both ways feed the same local variants
 * and output variables, so a test can run one check over each and compare. The exported functions
 * pack C strings and bytes into variants and arrays, make the call, copy the answer into the
 * caller's buffers and then release what they allocated. Outputs are set to marker values such as
 * -1, which remain when there is no usable answer.
 */
#include "tests/frame/klient_serwera_aplikacji.h"

#include <stddef.h>
#include <string.h>

#include "tests/support/c_abi.h"

/* The automation runtime as the library exports it. */
_Static_assert(sizeof(CVariant) == 24, "VARIANT is 24 bytes");

typedef struct CBound {
    uint32_t cElements;
    int32_t lLbound;
} CBound;
/* Declared to pin down the memory layout; the code below reaches the elements through the
   SafeArray functions and not through these fields. */
typedef struct CSafeArray {
    uint16_t cDims, fFeatures;
    uint32_t cbElements, cLocks;
    void* pvData;
    CBound rgsabound[1];
} CSafeArray;
/* The members before pvData take 12 bytes, and 4 of padding bring the pointer to 16. The pointer
   and one 8-byte bound then end at 32. */
_Static_assert(sizeof(CSafeArray) == 32, "SAFEARRAY of one dimension is 32 bytes");
_Static_assert(offsetof(CSafeArray, pvData) == 16, "pvData at 16");

/* SysAllocString makes a copy that must be freed exactly once, either by SysFreeString or by
   VariantClear on the variant that owns it. */
char16_t* SysAllocString(const char16_t*);
void SysFreeString(char16_t*);
int32_t VariantClear(CVariant*);
void VariantInit(CVariant*);
CSafeArray* SafeArrayCreateVector(uint16_t vt, int32_t lower, uint32_t count);
int32_t SafeArrayAccessData(CSafeArray*, void**);
int32_t SafeArrayUnaccessData(CSafeArray*);
int32_t SafeArrayGetLBound(CSafeArray*, uint32_t, int32_t*);
int32_t SafeArrayGetUBound(CSafeArray*, uint32_t, int32_t*);

/* VT_ARRAY and VT_BYREF are flags joined to an element type: an array of bytes is 0x2011, an array
   of variants 0x200C. */
enum { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8, VT_VARIANT = 12, VT_UI1 = 17, VT_ARRAY = 0x2000, VT_BYREF = 0x4000 };


/* The position of each entry is the binary contract, not its name: three of IUnknown, four of
   IDispatch, then the seven of the server. Entries that are not called here still have to stay, or
   those after them would shift to the wrong function. */
typedef struct AppServerVtbl {
    int32_t (*QueryInterface)(void*, const CGuid*, void**);
    uint32_t (*AddRef)(void*);
    uint32_t (*Release)(void*);
    int32_t (*GetTypeInfoCount)(void*, uint32_t*);
    int32_t (*GetTypeInfo)(void*, uint32_t, uint32_t, void**);
    int32_t (*GetIDsOfNames)(void*, const CGuid*, char16_t**, uint32_t, uint32_t, int32_t*);
    int32_t (*Invoke)(void*, int32_t, const CGuid*, uint32_t, uint16_t, CDispParams*, CVariant*, void*, uint32_t*);
    int32_t (*AS_ApplyUpdates)(void*, char16_t*, CVariant, int32_t, int32_t*, CVariant*, CVariant*);
    int32_t (*AS_GetRecords)(void*, char16_t*, int32_t, int32_t*, int32_t, char16_t*, CVariant*, CVariant*, CVariant*);
    int32_t (*AS_DataRequest)(void*, char16_t*, CVariant, CVariant*);
    int32_t (*AS_GetProviderNames)(void*, CVariant*);
    int32_t (*AS_GetParams)(void*, char16_t*, CVariant*, CVariant*);
    int32_t (*AS_RowRequest)(void*, char16_t*, CVariant, int32_t, CVariant*, CVariant*);
    int32_t (*AS_Execute)(void*, char16_t*, char16_t*, CVariant*, CVariant*);
} AppServerVtbl;
typedef struct AppServer {
    const AppServerVtbl* vtbl;
} AppServer;

static const CGuid iidAppServer = {0x1AEFCC20, 0x7A24, 0x11D2, {0x98, 0xB0, 0xC6, 0x9B, 0xEB, 0x4B, 0x5B, 0x6D}};
/* Goes into the reserved interface argument of GetIDsOfNames and Invoke, which has to be the null
   id. */
static const CGuid iidNull = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

/* Relies on the object starting with the pointer to its table. The pointer must belong to an
   interface that has the slot being used. */
static const AppServerVtbl* vtbl(void* object) { return ((AppServer*)object)->vtbl; }

/* Uses only the first slot, which all COM interfaces share, so any interface pointer of the object
   will do. On success the caller holds a reference and must release it. */
int32_t as_query_app_server(void* object, void** out) { return vtbl(object)->QueryInterface(object, &iidAppServer, out); }

int32_t as_dispid(void* object, const char16_t* name, int32_t* dispid) {
    /* GetIDsOfNames takes names that are not const, so the name is copied. At most 63 units fit
       beside the terminator; a longer name is cut. */
    char16_t copy[64];
    size_t n = 0;
    while (name[n] && n < 63) copy[n] = name[n], ++n;
    copy[n] = 0;
    char16_t* names[1] = {copy};
    return vtbl(object)->GetIDsOfNames(object, &iidNull, names, 1, 0, dispid);
}

/* Invoke with the arguments in the caller's order (reversed for DISPPARAMS). */
static int32_t invoke(void* object, const char16_t* name, CVariant* args, uint32_t count, CVariant* result) {
    int32_t dispid = 0;
    int32_t hr = as_dispid(object, name, &dispid);
    if (hr) return hr;
    /* Room for eight arguments, so count must not exceed 8; the longest call here has seven. */
    CVariant reversed[8];
    /* Plain bitwise copies: the caller still owns the strings and arrays and clears them. With
       seven arguments args[0] lands in reversed[6] and args[6] in reversed[0]. */
    for (uint32_t i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
    CDispParams params = {reversed, NULL, count, 0};
    /* No exception or argument details are asked for, so a failure shows only in the returned
       code. */
    return vtbl(object)->Invoke(object, dispid, &iidNull, 0, 1, &params, result, NULL, NULL);
}

/* Takes the pointer without copying the string. Whoever clears this variant frees the string, so
   it must not be freed a second time elsewhere. */
static CVariant text(char16_t* b) {
    CVariant v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.u.bstrVal = b;
    return v;
}
static CVariant integer(int32_t i) {
    CVariant v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.u.lVal = i;
    return v;
}
/* The target must outlive the call. Clearing such a variant leaves the target alone, so it is
   cleared separately by its owner. */
static CVariant reference(uint16_t vt, void* target) {
    CVariant v;
    VariantInit(&v);
    v.vt = vt | VT_BYREF;
    v.u.byref = target;
    return v;
}

/* A vector of variants holding these values (taken over). */
static CVariant vector(CVariant* values, uint32_t count) {
    CSafeArray* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
    CVariant* data = NULL;
    SafeArrayAccessData(array, (void**)&data);
    /* Moves the values in without copying them. From here on, clearing the array releases their
       strings and nested arrays too, so the caller must not clear the originals. */
    for (uint32_t i = 0; i < count; ++i) data[i] = values[i];
    SafeArrayUnaccessData(array);
    CVariant v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.u.parray = array;
    return v;
}

static int32_t elements(CSafeArray* array) {
    /* These bounds give 0 elements if the calls below leave them unset. Dimensions are counted
       from 1, and bounds 0 and 6 make 7 elements. */
    int32_t low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    return high - low + 1;
}

int32_t as_provider_names(void* object, int way, char16_t names[][64], int32_t room, int32_t* count) {
    CVariant result;
    VariantInit(&result);
    int32_t hr = way == AS_VTABLE ? vtbl(object)->AS_GetProviderNames(object, &result)
                                  : invoke(object, u"AS_GetProviderNames", NULL, 0, &result);
    *count = -1;
    if (hr) return hr;
    if (result.vt == (VT_ARRAY | VT_VARIANT)) {
        CSafeArray* array = (CSafeArray*)result.u.parray;
        CVariant* data = NULL;
        SafeArrayAccessData(array, (void**)&data);
        *count = elements(array);
        /* Copies no more than room names, while count still reports how many there are, so the
           caller can see that some were left out. */
        for (int32_t i = 0; i < *count && i < room; ++i) {
            /* Emptied before the type check, so an element that is not text leaves an empty name
               and keeps its position. */
            names[i][0] = 0;
            if (data[i].vt != VT_BSTR) continue;
            size_t n = 0;
            while (data[i].u.bstrVal[n] && n < 63) names[i][n] = data[i].u.bstrVal[n], ++n;
            names[i][n] = 0;
        }
        SafeArrayUnaccessData(array);
    }
    VariantClear(&result);
    return 0;
}

int32_t as_get_records(void* object, int way, const char16_t* provider, const char16_t* name,
                       const char16_t* value, int32_t* records, char* packet, int32_t* size) {
    char16_t* providerText = SysAllocString(provider);
    char16_t* command = SysAllocString(u"");
    CVariant params, owner, result;
    /* An initialised variant is empty and may be cleared, which matters when no name is given and
       params is never filled. */
    VariantInit(&params);
    VariantInit(&owner);
    VariantInit(&result);
    if (name) {
        /* The parameter list is a vector holding one vector of name and value: [[name, value]]. A
           list with more parameters would have one inner pair for each. */
        CVariant fields[2] = {text(SysAllocString(name)), text(SysAllocString(value))};
        CVariant one = vector(fields, 2);
        params = vector(&one, 1);
    }
    *records = -1;
    int32_t hr;
    if (way == AS_VTABLE) {
        hr = vtbl(object)->AS_GetRecords(object, providerText, -1, records, 0, command, &params, &owner, &result);
    } else {
        /* The references point at the same variables the direct call gets, so the code after the
           branch need not know which way was taken. */
        CVariant args[7] = {text(providerText), integer(-1), reference(VT_I4, records), integer(0), text(command),
                            reference(VT_VARIANT, &params), reference(VT_VARIANT, &owner)};
        hr = invoke(object, u"AS_GetRecords", args, 7, &result);
    }
    /* size carries the room in the buffer on entry and the packet length on return, so the room
       has to be saved before the marker overwrites it. */
    int32_t room = *size;
    *size = -1;
    if (!hr && result.vt == (VT_ARRAY | VT_UI1)) {
        CSafeArray* array = (CSafeArray*)result.u.parray;
        const char* data = NULL;
        SafeArrayAccessData(array, (void**)&data);
        int32_t n = elements(array);
        /* A packet that does not fit is not copied in part: size stays -1 although the returned
           code still reports success. */
        if (n <= room) {
            memcpy(packet, data, (size_t)n);
            *size = n;
        }
        SafeArrayUnaccessData(array);
    }
    VariantClear(&result);
    /* Also frees the name and value strings, which the nested vectors took over. */
    VariantClear(&params);
    VariantClear(&owner);
    /* The variants built for Invoke only borrowed these strings and are never cleared, so one
       release here is right for both ways. */
    SysFreeString(providerText);
    SysFreeString(command);
    return hr;
}

int32_t as_apply_updates(void* object, int way, const char16_t* provider, const char* delta, int32_t size,
                         int32_t max_errors, int32_t* error_count, int32_t* answered) {
    char16_t* providerText = SysAllocString(provider);
    CSafeArray* bytes = SafeArrayCreateVector(VT_UI1, 0, (uint32_t)size);
    char* data = NULL;
    SafeArrayAccessData(bytes, (void**)&data);
    memcpy(data, delta, (size_t)size);
    SafeArrayUnaccessData(bytes);
    CVariant deltaValue, owner, result;
    VariantInit(&deltaValue);
    VariantInit(&owner);
    VariantInit(&result);
    deltaValue.vt = VT_ARRAY | VT_UI1;
    /* From here deltaValue owns the array. Both ways pass a bitwise copy of it, and it is released
       once, by clearing deltaValue at the end. */
    deltaValue.u.parray = bytes;
    *error_count = -1;
    int32_t hr;
    if (way == AS_VTABLE) {
        hr = vtbl(object)->AS_ApplyUpdates(object, providerText, deltaValue, max_errors, error_count, &owner, &result);
    } else {
        CVariant args[5] = {text(providerText), deltaValue, integer(max_errors), reference(VT_I4, error_count),
                            reference(VT_VARIANT, &owner)};
        hr = invoke(object, u"AS_ApplyUpdates", args, 5, &result);
    }
    *answered = result.vt != VT_EMPTY;
    /* Comes after answered has been set, since clearing resets the type that answered is taken
       from. */
    VariantClear(&result);
    VariantClear(&owner);
    VariantClear(&deltaValue);
    SysFreeString(providerText);
    return hr;
}

int32_t as_get_params(void* object, int way, const char16_t* provider, int32_t* count, char16_t* last_name,
                      int32_t* last_direction) {
    char16_t* providerText = SysAllocString(provider);
    CVariant owner, result;
    VariantInit(&owner);
    VariantInit(&result);
    int32_t hr;
    if (way == AS_VTABLE) {
        hr = vtbl(object)->AS_GetParams(object, providerText, &owner, &result);
    } else {
        CVariant args[2] = {text(providerText), reference(VT_VARIANT, &owner)};
        hr = invoke(object, u"AS_GetParams", args, 2, &result);
    }
    *count = -1;
    /* The name is emptied up front, so a failed call or an empty list gives a valid empty text.
       The buffer needs room for 64 units. */
    last_name[0] = 0;
    *last_direction = 0;
    if (!hr && result.vt == (VT_ARRAY | VT_VARIANT)) {
        CSafeArray* array = (CSafeArray*)result.u.parray;
        CVariant* list = NULL;
        SafeArrayAccessData(array, (void**)&list);
        *count = elements(array);
        /* Only the last entry is opened, and the count is tested first because an empty list has
           no element at count - 1. */
        if (*count > 0 && list[*count - 1].vt == (VT_ARRAY | VT_VARIANT)) {
            CSafeArray* fields = (CSafeArray*)list[*count - 1].u.parray;
            CVariant* field = NULL;
            SafeArrayAccessData(fields, (void**)&field);
            /* The length is tested before element 3 is read. The name comes from element 0 and the
               direction from element 3, and both are left at their defaults unless both have the
               expected type. */
            if (elements(fields) >= 4 && field[0].vt == VT_BSTR && field[3].vt == VT_I4) {
                size_t n = 0;
                while (field[0].u.bstrVal[n] && n < 63) last_name[n] = field[0].u.bstrVal[n], ++n;
                last_name[n] = 0;
                *last_direction = field[3].u.lVal;
            }
            SafeArrayUnaccessData(fields);
        }
        SafeArrayUnaccessData(array);
    }
    /* Only now, because the name was copied out of strings that belong to result. */
    VariantClear(&result);
    VariantClear(&owner);
    SysFreeString(providerText);
    return hr;
}
