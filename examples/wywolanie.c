/* wywolanie LOGIN: a program of its own that uses the posting service.

   It does what any caller does, knowing nothing of the library but COM's
   binary layout: finds the class Dravolen.Ksiegowanie in the registry file,
   loads the library registered for it, asks its class factory for the
   object and calls two methods through the object's vtable:

     HurtZwrocWersje      (slot 31)  the library's version
     HurtSprawdzProtokol  (slot 40)  the protocol check of the login's database

   The slots and parameter orders are those `dravolen methods` prints. Texts
   cross the interface as BSTRs (UTF-16, allocated and freed by the
   library's SysAllocString and SysFreeString); the result `wynik` is the
   last parameter. Build: cc wywolanie.c -ldl. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

typedef char16_t* BSTR;
typedef int32_t HRESULT;

typedef struct GUID {
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
} GUID;

/* Every COM interface begins with these three slots. */
typedef struct Unknown {
    void** vtbl;
} Unknown;
typedef uint32_t (*ReleaseFn)(void*);
/* IClassFactory: slot 3 CreateInstance(this, outer, iid, object). */
typedef HRESULT (*CreateInstanceFn)(void*, void*, const GUID*, void**);
typedef HRESULT (*DllGetClassObjectFn)(const GUID*, const GUID*, void**);
typedef HRESULT (*HurtZwrocWersjeFn)(void*, BSTR* wersja, BSTR* blad, int32_t* wynik);
typedef HRESULT (*HurtSprawdzProtokolFn)(void*, BSTR plogin, BSTR* pblad, int32_t pWersjaProtokolu, int32_t* wynik);
typedef BSTR (*SysAllocStringFn)(const char16_t*);
typedef void (*SysFreeStringFn)(BSTR);

static const GUID IID_IClassFactory = {0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
/* IKsiegowanie, the service's dual interface: IDispatch's seven slots, the
   application-server operations, then the methods. */
static const GUID IID_IKsiegowanie = {0xB2E4EB5B, 0x59DA, 0x4457, {0xB9, 0x0A, 0x41, 0xE5, 0xF9, 0x97, 0xDA, 0x88}};

enum { kSlotHurtZwrocWersje = 31, kSlotHurtSprawdzProtokol = 40 };

/* The registry file: DRAVOLEN_REGISTRY, else the user's configuration folder. */
static void registryPath(char* out, size_t size) {
    const char* env = getenv("DRAVOLEN_REGISTRY");
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (env && *env)
        snprintf(out, size, "%s", env);
    else if (xdg && *xdg)
        snprintf(out, size, "%s/dravolen/registry", xdg);
    else
        snprintf(out, size, "%s/.config/dravolen/registry", getenv("HOME") ? getenv("HOME") : ".");
}

/* The default value (@="...") of a key of the registry file, unescaped. */
static int readDefault(const char* file, const char* key, char* out, size_t size) {
    FILE* f = fopen(file, "r");
    char line[4096];
    int inKey = 0, found = 0;
    if (!f) return 0;
    while (!found && fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '[') {
            inKey = strlen(line) == strlen(key) + 2 && strncmp(line + 1, key, strlen(key)) == 0;
        } else if (inKey && strncmp(line, "@=\"", 3) == 0) {
            size_t n = 0;
            for (const char* p = line + 3; *p && *p != '"' && n + 1 < size; ++p) out[n++] = *p == '\\' && p[1] ? *++p : *p;
            out[n] = '\0';
            found = 1;
        }
    }
    fclose(f);
    return found;
}

static int parseGuid(const char* s, GUID* g) {
    unsigned d[11];
    if (sscanf(s, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7],
               &d[8], &d[9], &d[10]) != 11)
        return 0;
    g->d1 = d[0];
    g->d2 = (uint16_t)d[1];
    g->d3 = (uint16_t)d[2];
    for (int i = 0; i < 8; ++i) g->d4[i] = (uint8_t)d[3 + i];
    return 1;
}

/* UTF-8 text into a UTF-16 buffer (characters of the basic plane). */
static void toUtf16(const char* s, char16_t* out, size_t size) {
    size_t n = 0;
    const unsigned char* p = (const unsigned char*)s;
    while (*p && n + 1 < size) {
        unsigned c = *p++;
        if (c >= 0xE0 && p[0] && p[1]) {
            c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xC0 && p[0]) {
            c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
            p += 1;
        }
        out[n++] = (char16_t)c;
    }
    out[n] = 0;
}

/* A BSTR printed as UTF-8 (a null BSTR is the empty text). */
static void printBstr(const BSTR s) {
    for (const char16_t* p = s; p && *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        if (c < 0x80) {
            putchar((int)c);
        } else if (c < 0x800) {
            putchar((int)(0xC0 | (c >> 6)));
            putchar((int)(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            putchar((int)(0xE0 | (c >> 12)));
            putchar((int)(0x80 | ((c >> 6) & 0x3F)));
            putchar((int)(0x80 | (c & 0x3F)));
        } else {
            putchar((int)(0xF0 | (c >> 18)));
            putchar((int)(0x80 | ((c >> 12) & 0x3F)));
            putchar((int)(0x80 | ((c >> 6) & 0x3F)));
            putchar((int)(0x80 | (c & 0x3F)));
        }
    }
}

int main(int argc, char** argv) {
    char registry[4096], clsidText[64], library[4096], key[256];
    GUID clsid;
    if (argc != 2) {
        fprintf(stderr, "usage: wywolanie LOGIN\n");
        return 2;
    }
    registryPath(registry, sizeof registry);
    if (!readDefault(registry, "HKEY_CLASSES_ROOT\\Dravolen.Ksiegowanie\\CLSID", clsidText, sizeof clsidText) ||
        !parseGuid(clsidText, &clsid)) {
        fprintf(stderr, "Dravolen.Ksiegowanie is not registered in %s\n", registry);
        return 1;
    }
    snprintf(key, sizeof key, "HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32", clsidText);
    if (!readDefault(registry, key, library, sizeof library)) {
        fprintf(stderr, "No InprocServer32 for %s\n", clsidText);
        return 1;
    }

    void* dll = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!dll) {
        fprintf(stderr, "Cannot load %s: %s\n", library, dlerror());
        return 1;
    }
    DllGetClassObjectFn getClassObject = (DllGetClassObjectFn)dlsym(dll, "DllGetClassObject");
    SysAllocStringFn sysAllocString = (SysAllocStringFn)dlsym(dll, "SysAllocString");
    SysFreeStringFn sysFreeString = (SysFreeStringFn)dlsym(dll, "SysFreeString");
    Unknown* factory = NULL;
    Unknown* object = NULL;
    HRESULT hr = getClassObject && sysAllocString && sysFreeString
                     ? getClassObject(&clsid, &IID_IClassFactory, (void**)&factory)
                     : (HRESULT)0x80004005;
    if (hr >= 0) {
        hr = ((CreateInstanceFn)factory->vtbl[3])(factory, NULL, &IID_IKsiegowanie, (void**)&object);
        ((ReleaseFn)factory->vtbl[2])(factory);
    }
    if (hr < 0) {
        fprintf(stderr, "Creating Dravolen.Ksiegowanie failed: 0x%08X\n", (unsigned)hr);
        return 1;
    }

    /* [out] texts start as null BSTRs; the caller frees what comes back. */
    BSTR wersja = NULL, blad = NULL;
    int32_t wynik = 0;
    hr = ((HurtZwrocWersjeFn)object->vtbl[kSlotHurtZwrocWersje])(object, &wersja, &blad, &wynik);
    printf("HurtZwrocWersje: 0x%08X wersja=", (unsigned)hr);
    printBstr(wersja);
    printf(" wynik=%d\n", wynik);
    sysFreeString(wersja);
    sysFreeString(blad);

    char16_t login[256];
    toUtf16(argv[1], login, sizeof login / sizeof login[0]);
    BSTR plogin = sysAllocString(login), pblad = NULL;
    hr = ((HurtSprawdzProtokolFn)object->vtbl[kSlotHurtSprawdzProtokol])(object, plogin, &pblad, 24, &wynik);
    printf("HurtSprawdzProtokol: 0x%08X pblad=", (unsigned)hr);
    printBstr(pblad);
    printf(" wynik=%d\n", wynik);
    sysFreeString(plogin);
    sysFreeString(pblad);

    ((ReleaseFn)object->vtbl[2])(object);
    /* The library stays loaded until the process ends, as COM keeps it. */
    return hr < 0 ? 1 : wynik < 0 ? 3 : 0;
}
