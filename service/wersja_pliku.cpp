#include "service/wersja_pliku.h"

#include "platform/version/file_version.h"

namespace dravolen::service {

bool ZwrocWersjePliku(const std::string& sciezka, std::string& wersja) {
    wersja.clear();
    const std::optional<version::FixedFileInfo> info = version::readFileVersion(sciezka);
    if (!info) return false;
    wersja = std::to_string(info->fileVersionMS >> 16) + "." + std::to_string(info->fileVersionMS & 0xFFFF) + "." +
             std::to_string(info->fileVersionLS >> 16) + "." + std::to_string(info->fileVersionLS & 0xFFFF);
    return true;
}

}  // namespace dravolen::service
