#pragma once
// The fixed COM identity of the service: clients and the registry depend on
// these values.
#include "platform/com/guid.h"

namespace dravolen::service {

inline constexpr com::GUID LIBID_Dravolen{
    0x421DC453, 0x0587, 0x4006, {0xAB, 0xCD, 0x3D, 0xA8, 0x09, 0xDA, 0x8C, 0xDD}};
inline constexpr com::GUID IID_IKsiegowanie{
    0xB2E4EB5B, 0x59DA, 0x4457, {0xB9, 0x0A, 0x41, 0xE5, 0xF9, 0x97, 0xDA, 0x88}};
// The application-server interface that IKsiegowanie derives from.
inline constexpr com::GUID IID_IAppServer{
    0x1AEFCC20, 0x7A24, 0x11D2, {0x98, 0xB0, 0xC6, 0x9B, 0xEB, 0x4B, 0x5B, 0x6D}};
inline constexpr com::GUID CLSID_Ksiegowanie{
    0x131B425F, 0xD9AF, 0x442F, {0xA0, 0x0E, 0xFC, 0x67, 0x2E, 0x33, 0x99, 0xBA}};

inline constexpr const char* kNazwaBibliotekiTypow = "Dravolen";
inline constexpr const char* kOpisBibliotekiTypow = "Dravolen Library";
inline constexpr const char* kNazwaKlasy = "Ksiegowanie";
inline constexpr const char* kOpisKlasy = "Ksiegowanie Object";
inline constexpr const char* kOpisInterfejsu = "Dispatch interface for Ksiegowanie Object";
inline constexpr const char* kProgID = "Dravolen.Ksiegowanie";

}  // namespace dravolen::service
