#pragma once
// The process's "screen cursor". The service has no screen; the value is
// kept so that code which shows a wait cursor around slow work behaves, and
// can be checked, as it would with one.
namespace dravolen::ado {

enum class ScreenCursor { Default, Wait, SqlWait };

ScreenCursor screenCursor();
void setScreenCursor(ScreenCursor cursor);

}  // namespace dravolen::ado
