// The library's file version, from the project's version, as the note that
// version readers look for.
#include "platform/version/file_version.h"

DRAVOLEN_VERSION_NOTE(DRAVOLEN_VERSION_MAJOR, DRAVOLEN_VERSION_MINOR, DRAVOLEN_VERSION_PATCH, DRAVOLEN_VERSION_TWEAK);
