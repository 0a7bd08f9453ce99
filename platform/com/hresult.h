/*
 * Defines the 32-bit result codes that COM calls return and the two tests on them. The top bit
 * marks a failure, which makes the code negative in the signed type, so both tests only look at
 * the sign. The codes are written in their usual unsigned hexadecimal form and converted at
 * compile time.
 */
#pragma once
// Result codes of COM calls, with the numeric values clients compare against.
#include <cstdint>

namespace dravolen::com {

using HRESULT = std::int32_t;
using SCODE = std::int32_t;

// The cast keeps the bits: 0x80004005 becomes -2147467259.
constexpr HRESULT hresultOf(std::uint32_t code) { return static_cast<HRESULT>(code); }
// S_FALSE passes as well, so a caller that must tell it from S_OK has to compare the value.
constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = hresultOf(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hresultOf(0x80004002);
inline constexpr HRESULT E_POINTER = hresultOf(0x80004003);
inline constexpr HRESULT E_ABORT = hresultOf(0x80004004);
inline constexpr HRESULT E_FAIL = hresultOf(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hresultOf(0x8000FFFF);
// Codes starting 0x8007 wrap a Win32 error in the low 16 bits: 0x0E is 14, and 0x57 below is 87.
inline constexpr HRESULT E_OUTOFMEMORY = hresultOf(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hresultOf(0x80070057);

// Codes starting 0x8004 belong to the interface or function returning them, so the same number can
// mean something else elsewhere.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresultOf(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresultOf(0x80040111);
inline constexpr HRESULT SELFREG_E_TYPELIB = hresultOf(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = hresultOf(0x80040201);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresultOf(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresultOf(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hresultOf(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hresultOf(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresultOf(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = hresultOf(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = hresultOf(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = hresultOf(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = hresultOf(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = hresultOf(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = hresultOf(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hresultOf(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresultOf(0x8002000F);

inline constexpr HRESULT RPC_E_WRONG_THREAD = hresultOf(0x8001010E);

}  // namespace dravolen::com
