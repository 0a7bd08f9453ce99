#pragma once
// The thread's error object: set by a failing method, taken by the caller.
#include <string>
#include <string_view>

#include "platform/com/interfaces.h"

namespace dravolen::com {

extern "C" {
// Replaces the thread's error object (NULL clears it).
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the thread's error object over to the caller, who releases it, and
// clears it; S_FALSE with *info NULL when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
}

// A new error object (one reference, the caller's).
IErrorInfo* createErrorInfo(REFIID iid, std::u16string_view source, std::u16string_view description,
                            DWORD helpContext, std::u16string_view helpFile = {});
// Makes an error object and installs it as the thread's.
void setErrorInfo(REFIID iid, std::u16string_view source, std::u16string_view description,
                  DWORD helpContext = 0, std::u16string_view helpFile = {});

struct ErrorDetails {
    GUID iid = GUID_NULL;
    std::u16string source;
    std::u16string description;
    std::u16string helpFile;
    DWORD helpContext = 0;
};
// Takes the thread's error object (as GetErrorInfo) and reads it; false when
// there is none.
bool takeErrorInfo(ErrorDetails& out);

}  // namespace dravolen::com
