/*
 * Writes and removes the registry entries through which COM finds the service's class, interface
 * and type library, and looks up the library file of a given class. Registration and removal build
 * their paths with the same small helpers, so both address the same keys. Registration goes from
 * the type library and interface to the class and then its server entries; removal starts with the
 * server entries and ends with the type library.
 */
#include "service/rejestracja.h"

#include "service/interface/tozsamosc.h"

namespace dravolen::service {
namespace {

// The component category of application servers that the class joins.
constexpr com::GUID kKategoriaSerwerowAplikacji{
    0x5B0F9D1E, 0x3C1A, 0x4E57, {0x9A, 0x41, 0x2F, 0x6D, 0x8E, 0x07, 0xB3, 0x6C}};
// The automation marshaller that dual interfaces are registered with.
constexpr com::GUID kMarszalerAutomatyzacji{
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::string kluczKlasy() { return "CLSID\\" + com::formatGuid(CLSID_Ksiegowanie); }
std::string kluczInterfejsu() { return "Interface\\" + com::formatGuid(IID_IKsiegowanie); }
std::string kluczBibliotekiTypow() { return "TypeLib\\" + com::formatGuid(LIBID_Dravolen); }
// The application identifier reuses the class's own GUID; the class's "AppID" value must name this
// same key.
std::string kluczAppID() { return "AppID\\" + com::formatGuid(CLSID_Ksiegowanie); }
std::string kluczKategorii() {
    return kluczKlasy() + "\\Implemented Categories\\" + com::formatGuid(kKategoriaSerwerowAplikacji);
}

// Keeps the closing slash: "/opt/uslugi/modul.so" gives "/opt/uslugi/", and a bare file name gives
// an empty text.
std::string folderPliku(const std::string& sciezka) {
    auto slash = sciezka.find_last_of('/');
    return slash == std::string::npos ? std::string() : sciezka.substr(0, slash + 1);
}

}  // namespace

bool CzytajRejestr(registry::Registry& rejestr, const std::string& klucz,
                   const std::string& nazwaWartosci, std::string& wartosc) {
    // A missing key is created, so even a look-up can write to the registry. Only the creation is
    // guarded: a failure of the read itself goes to the caller.
    bool otwarty = rejestr.keyExists(klucz);
    if (!otwarty) {
        try {
            rejestr.createKey(klucz);
            otwarty = true;
        } catch (const std::exception&) {
            // The key stays unopened; the read answers false.
        }
    }
    if (!otwarty) return false;
    auto odczyt = rejestr.readString(klucz, nazwaWartosci);
    // A missing value and an empty one look the same to the caller: wartosc is emptied and the
    // answer is false. When the key could not be opened, wartosc keeps what it held.
    wartosc = odczyt.value_or(std::string());
    return !wartosc.empty();
}

std::string ZwrocSciezkeSerweraCOM(registry::Registry& rejestr, const com::CLSID& klasa) {
    std::string sciezka;
    try {
        // The Boolean answer is not needed, since an empty path already says that nothing was
        // found. The empty value name asks for the key's default value.
        CzytajRejestr(rejestr, "\\CLSID\\" + com::formatGuid(klasa) + "\\InprocServer32", "", sciezka);
    } catch (const std::exception&) {
        sciezka.clear();
    }
    return sciezka;
}

void ZarejestrujKlase(registry::Registry& rejestr, const std::string& sciezkaBiblioteki) {
    const std::string clsid = com::formatGuid(CLSID_Ksiegowanie);
    const std::string libid = com::formatGuid(LIBID_Dravolen);

    // The type library and the interface.
    rejestr.writeString(kluczBibliotekiTypow() + "\\1.0", "", kOpisBibliotekiTypow);
    // The same file is registered as the type library and, further down, as the in-process server,
    // so one path serves both.
    rejestr.writeString(kluczBibliotekiTypow() + "\\1.0\\409\\linux64", "", sciezkaBiblioteki);
    rejestr.writeString(kluczBibliotekiTypow() + "\\1.0\\FLAGS", "", "0");
    rejestr.writeString(kluczBibliotekiTypow() + "\\1.0\\HELPDIR", "", folderPliku(sciezkaBiblioteki));
    rejestr.writeString(kluczInterfejsu(), "", "IKsiegowanie");
    rejestr.writeString(kluczInterfejsu() + "\\ProxyStubClsid32", "", com::formatGuid(kMarszalerAutomatyzacji));
    // The automation marshaller builds its proxies from the type library, and finds it through
    // this identifier and the version below. The version must match the "1.0" key written above.
    rejestr.writeString(kluczInterfejsu() + "\\TypeLib", "", libid);
    rejestr.writeString(kluczInterfejsu() + "\\TypeLib", "Version", "1.0");

    // The class and its ProgID.
    rejestr.writeString(kluczKlasy(), "", kOpisKlasy);
    rejestr.writeString(kluczKlasy() + "\\InprocServer32", "", sciezkaBiblioteki);
    // COM keeps an object of this model on the single-threaded apartment that created it, so calls
    // from other threads are marshalled there one at a time.
    rejestr.writeString(kluczKlasy() + "\\InprocServer32", "ThreadingModel", "Apartment");
    rejestr.writeString(kluczKlasy() + "\\ProgID", "", kProgID);
    rejestr.writeString(kluczKlasy() + "\\TypeLib", "", libid);
    rejestr.writeString(kluczKlasy() + "\\Version", "", "1.0");
    // The ProgID and the class point at each other: a name leads to the class identifier here, and
    // the class leads back to its name through its ProgID subkey.
    rejestr.writeString(kProgID, "", kOpisKlasy);
    rejestr.writeString(std::string(kProgID) + "\\CLSID", "", clsid);

    // The data module joins the application servers, with its AppID.
    rejestr.createKey(kluczKategorii());
    rejestr.writeString(kluczKlasy(), "AppID", clsid);
    rejestr.writeString(kluczAppID(), "", kOpisKlasy);

    // Open to the socket and web connection servers.
    rejestr.writeString(kluczKlasy(), "Sockets", "1");
    rejestr.writeString(kluczKlasy(), "Web", "1");
}

void WyrejestrujKlase(registry::Registry& rejestr) {
    rejestr.deleteValue(kluczKlasy(), "Sockets");
    rejestr.deleteValue(kluczKlasy(), "Web");
    rejestr.deleteKey(kluczKategorii());
    rejestr.deleteValue(kluczKlasy(), "AppID");
    rejestr.deleteKey(kluczAppID());
    // InprocServer32, ProgID, TypeLib and Version are not removed one by one, so this step depends
    // on deleteKey taking the whole subtree. The ProgID, interface and type library keys below
    // have subkeys too.
    rejestr.deleteKey(kluczKlasy());
    rejestr.deleteKey(kProgID);
    rejestr.deleteKey(kluczInterfejsu());
    rejestr.deleteKey(kluczBibliotekiTypow());
}

}  // namespace dravolen::service
