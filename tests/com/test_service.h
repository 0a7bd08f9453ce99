#pragma once
// A small dual interface declared from test_service.def, and an object
// serving it through the generic dispatch and a minimal method frame.
#include <stdexcept>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/interface_macros.h"
#include "platform/com/object.h"

namespace dravolen::com::testing {

struct ITestService : IDispatch {
    static constexpr IID iid{0x5A0C1E21, 0x7B3D, 0x4C55, {0x9E, 0x11, 0x20, 0x6B, 0x8F, 0x3A, 0x44, 0x01}};
    using BaseInterface = IDispatch;
    static const InterfaceDescription& description();

#define DRAVOLEN_METHOD DRAVOLEN_DECLARE_METHOD
#include "tests/com/test_service.def"
#undef DRAVOLEN_METHOD
};

inline constexpr char16_t kTestSource[] = u"Test.Service";

class TestService final : public ComObject<Dispatched<ITestService>> {
public:
#define DRAVOLEN_METHOD(...) DRAVOLEN_FORWARD_METHOD(ITestService, __VA_ARGS__)
#include "tests/com/test_service.def"
#undef DRAVOLEN_METHOD

private:
#define DRAVOLEN_METHOD DRAVOLEN_BODY_METHOD
#include "tests/com/test_service.def"
#undef DRAVOLEN_METHOD

    // The frame a service puts around every body: apartment check, [out]
    // texts empty on entry, an escaping exception as E_UNEXPECTED with the
    // thread's error object.
    template <class Body>
    HRESULT frame(const FrameCall& call, Body&& body) {
        if (HRESULT hr = checkApartment(); failed(hr)) return hr;
        if (!call.wynik) return E_POINTER;
        for (BSTR* text : call.outTexts)
            if (text) *text = nullptr;
        try {
            body();
            return S_OK;
        } catch (const std::exception& e) {
            std::string what = e.what();
            setErrorInfo(ITestService::iid, kTestSource, std::u16string(what.begin(), what.end()));
            return E_UNEXPECTED;
        }
    }
};

}  // namespace dravolen::com::testing
