/*
 * Keeps one error object per thread in a thread-local slot that owns a single reference. A failing
 * method fills the slot through setErrorInfo, which builds an ErrorObject and passes it to
 * SetErrorInfo. The caller empties it through GetErrorInfo or takeErrorInfo, so an error can be
 * fetched once and only on the thread that set it.
 */
#include "platform/com/error_info.h"

#include "platform/com/object.h"

namespace dravolen::com {
namespace {

class ErrorObject final : public ComObject<IErrorInfo> {
public:
    ErrorObject(REFIID iid, std::u16string_view source, std::u16string_view description,
                DWORD helpContext, std::u16string_view helpFile)
        : iid_(iid), source_(source), description_(description), helpFile_(helpFile),
          helpContext_(helpContext) {}

    HRESULT GetGUID(GUID* p) override { return p ? (*p = iid_, S_OK) : E_POINTER; }
    HRESULT GetSource(BSTR* p) override { return give(source_, p); }
    HRESULT GetDescription(BSTR* p) override { return give(description_, p); }
    HRESULT GetHelpFile(BSTR* p) override { return give(helpFile_, p); }
    HRESULT GetHelpContext(DWORD* p) override { return p ? (*p = helpContext_, S_OK) : E_POINTER; }

private:
    // Each call allocates a new BSTR for the caller, and a null from allocBstr is reported as
    // E_OUTOFMEMORY.
    static HRESULT give(const std::u16string& text, BSTR* p) {
        if (!p) return E_POINTER;
        *p = allocBstr(text);
        return *p ? S_OK : E_OUTOFMEMORY;
    }

    IID iid_;
    std::u16string source_, description_, helpFile_;
    DWORD helpContext_;
};

// Releases what is left when the thread ends.
struct ThreadErrorSlot {
    IErrorInfo* info = nullptr;
    ~ThreadErrorSlot() {
        if (info) info->Release();
    }
};
thread_local ThreadErrorSlot current;

}  // namespace

extern "C" {

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
    // AddRef comes before the old object's Release, so installing the object already in the slot
    // cannot destroy it in between.
    if (info) info->AddRef();
    IErrorInfo* old = current.info;
    current.info = info;
    // The slot holds the new pointer by now, so code run by this release cannot find the old one
    // there.
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
    if (!info) return E_POINTER;
    *info = current.info;
    // The slot's reference moves to the caller, hence no AddRef or Release here.
    current.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

}  // extern "C"

IErrorInfo* createErrorInfo(REFIID iid, std::u16string_view source, std::u16string_view description,
                            DWORD helpContext, std::u16string_view helpFile) {
    return new ErrorObject(iid, source, description, helpContext, helpFile);
}

void setErrorInfo(REFIID iid, std::u16string_view source, std::u16string_view description,
                  DWORD helpContext, std::u16string_view helpFile) {
    ComPtr<IErrorInfo> info(createErrorInfo(iid, source, description, helpContext, helpFile));
    SetErrorInfo(0, info.get());
}

bool takeErrorInfo(ErrorDetails& out) {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, reinterpret_cast<IErrorInfo**>(info.out())) != S_OK) return false;
    // Resets fields from an earlier use of `out`, so a GetGUID or GetHelpContext that writes
    // nothing leaves the default.
    out = ErrorDetails{};
    info->GetGUID(&out.iid);
    Bstr source, description, helpFile;
    info->GetSource(source.out());
    info->GetDescription(description.out());
    info->GetHelpFile(helpFile.out());
    info->GetHelpContext(&out.helpContext);
    out.source = source.str();
    out.description = description.str();
    out.helpFile = helpFile.str();
    return true;
}

}  // namespace dravolen::com
