#pragma once
// IKsiegowanie as COM lays it out: IUnknown (3 slots), IDispatch (4),
// IAppServer (7), then the 70 methods of the service in table order.
#include "platform/com/interface_macros.h"
#include "platform/com/interfaces.h"
#include "service/interface/tozsamosc.h"

namespace dravolen::service {

using com::BSTR;
using com::HRESULT;
using com::LONG;
using com::VARIANT;

// The application-server interface of the data module (slots 7 to 13,
// DISPIDs 20000000 to 20000006 in slot order).
struct IAppServer : com::IDispatch {
    static constexpr com::IID iid = IID_IAppServer;
    using BaseInterface = com::IDispatch;

    virtual HRESULT AS_ApplyUpdates(BSTR ProviderName, VARIANT Delta, LONG MaxErrors, LONG* ErrorCount,
                                    VARIANT* OwnerData, VARIANT* Result) = 0;
    virtual HRESULT AS_GetRecords(BSTR ProviderName, LONG Count, LONG* RecsOut, LONG Options,
                                  BSTR CommandText, VARIANT* Params, VARIANT* OwnerData,
                                  VARIANT* Result) = 0;
    virtual HRESULT AS_DataRequest(BSTR ProviderName, VARIANT Data, VARIANT* Result) = 0;
    virtual HRESULT AS_GetProviderNames(VARIANT* Result) = 0;
    virtual HRESULT AS_GetParams(BSTR ProviderName, VARIANT* OwnerData, VARIANT* Result) = 0;
    virtual HRESULT AS_RowRequest(BSTR ProviderName, VARIANT Row, LONG RequestType, VARIANT* OwnerData,
                                  VARIANT* Result) = 0;
    virtual HRESULT AS_Execute(BSTR ProviderName, BSTR CommandText, VARIANT* Params,
                               VARIANT* OwnerData) = 0;
};

struct IKsiegowanie : IAppServer {
    static constexpr com::IID iid = IID_IKsiegowanie;
    // QueryInterface answers IKsiegowanie, IAppServer, IDispatch and IUnknown.
    using BaseInterface = IAppServer;

#define DRAVOLEN_METHOD DRAVOLEN_DECLARE_METHOD
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD

    // The seven operations of IAppServer and the 70 methods, with their
    // DISPIDs, slots and parameters.
    static const com::InterfaceDescription& description();
};

}  // namespace dravolen::service
