#pragma once
/* A plain C client of the application-server operations: the object's
   vtable as COM lays it out (slots 7 to 13), IDispatch by name and by
   DISPID, and the SAFEARRAY functions of the automation runtime. */
#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* How an operation is reached: its vtable slot, or IDispatch::Invoke with
   the DISPID that GetIDsOfNames gave for its name. */
enum { AS_VTABLE = 0, AS_DISPATCH = 1 };

/* QueryInterface for IAppServer: the pointer handed out, and the HRESULT. */
int32_t as_query_app_server(void* object, void** out);
/* The DISPID GetIDsOfNames gives for a name. */
int32_t as_dispid(void* object, const char16_t* name, int32_t* dispid);

/* AS_GetProviderNames: the names (at most `room` of 64 characters each) and
   their number; -1 in *count when the answer was no vector of texts. */
int32_t as_provider_names(void* object, int way, char16_t names[][64], int32_t room, int32_t* count);

/* AS_GetRecords of all rows with one parameter value (name, text value;
   no parameters when name is null): the packet's bytes in a buffer of the
   caller's (size in, bytes out; -1 when the answer was no byte array) and
   the records sent. */
int32_t as_get_records(void* object, int way, const char16_t* provider, const char16_t* name,
                       const char16_t* value, int32_t* records, char* packet, int32_t* size);

/* AS_ApplyUpdates of a delta given as bytes: the error count, and whether
   an answer came back (1) or the result was empty (0). */
int32_t as_apply_updates(void* object, int way, const char16_t* provider, const char* delta, int32_t size,
                         int32_t max_errors, int32_t* error_count, int32_t* answered);

/* AS_GetParams: the number of parameters, and the name and direction of
   the last one (name in a buffer of 64). */
int32_t as_get_params(void* object, int way, const char16_t* provider, int32_t* count, char16_t* last_name,
                      int32_t* last_direction);

#ifdef __cplusplus
}
#endif
