#pragma once
// Result codes of the methods (the value of wynik) and the answers of the
// shared checking routines.

namespace dravolen::service {

inline constexpr int WynikWykonano = 0;
// Not done; the reason is in the error text.
inline constexpr int WynikBlad = -1;
// The data packet cannot be read.
inline constexpr int WynikBladStrumienia = -2;
// Writing the invoices issued to receipts failed.
inline constexpr int WynikBladZapisuFaktur = -4;
// The caller's key was posted before, or an identical document exists.
inline constexpr int WynikJuzZaksiegowano = 90001;
// Done by replacing the earlier posting of the same key.
inline constexpr int WynikZaksiegowanoPonownie = 90002;
// The compensation to be cancelled does not exist.
inline constexpr int WynikBrakKompensaty = 90003;

// Answer of the procedures that compare a posted register with the call;
// any other value: not posted.
namespace WynikSprawdzeniaRejestru {
inline constexpr int Identyczny = 1;
inline constexpr int InnyNaglowek = -1;
inline constexpr int InnePozycje = -2;
}  // namespace WynikSprawdzeniaRejestru

// Answer of SprawdzDokumentSlownik; any other value: found.
namespace WynikSlownikaDokumentow {
inline constexpr int BrakDokumentu = 0;
inline constexpr int InnyTyp = 2;
}  // namespace WynikSlownikaDokumentow

}  // namespace dravolen::service
