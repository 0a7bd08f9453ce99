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

// The application-server interface of the data module (slots 7 to 13).
struct IAppServer : com::IDispatch {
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
    // QueryInterface answers IKsiegowanie, IDispatch and IUnknown.
    using BaseInterface = com::IDispatch;

#define DRAVOLEN_METHOD DRAVOLEN_DECLARE_METHOD
#include "service/interface/ksiegowanie_methods.def"
#undef DRAVOLEN_METHOD

    // The 70 methods with their DISPIDs, slots and parameters.
    static const com::InterfaceDescription& description();
};

}  // namespace dravolen::service
