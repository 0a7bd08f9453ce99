// dravolen: registers the library, lists its methods, calls any method by
// name through IDispatch as a scripting host does, and creates embedded
// accounting databases.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "accountingdb/create_database.h"
#include "platform/com/bstr.h"
#include "platform/com/inproc_server.h"
#include "platform/com/interfaces.h"
#include "platform/com/type_description.h"
#include "platform/config/port_settings.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "tools/argumenty.h"
#include "tools/wywolanie.h"

using namespace dravolen;
using com::HRESULT;

namespace {

constexpr const char* kProgID = "Dravolen.Ksiegowanie";

// Exit statuses a script can rely on.
constexpr int kCallFailed = 1;  // the call failed, or the library could not be reached
constexpr int kUsage = 2;       // the command line itself was refused

int usage(std::ostream& out, int status) {
    out << "usage:\n"
                 "  dravolen register LIBRARY      register the library's class\n"
                 "  dravolen unregister LIBRARY    remove its registration\n"
                 "  dravolen methods [METHOD]      list the methods of Dravolen.Ksiegowanie, or one\n"
                 "  dravolen call [--json] METHOD NAME=VALUE...\n"
                 "                                 call a method; every [in] and [in/out] parameter named:\n"
                 "                                 NAME=VALUE, NAME=@FILE, NAME=null, NAME=\\TEXT (literal)\n"
                 "  dravolen init-db NAME [--demo] [--data-folder DIR]\n"
                 "                                 create an embedded accounting database\n"
                 "  dravolen help                  this text\n"
                 "exit status: 0 done, 3 the method answered a negative wynik, 1 the call failed, 2 usage\n";
    return status;
}

// A usage error: one line naming it, then the usage.
int usageError(const std::string& what) {
    std::cerr << "dravolen: " << what << "\n";
    return usage(std::cerr, kUsage);
}

// A method name that the interface does not have.
struct UnknownMethod : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

template <class F>
F symbol(const com::InprocServer& server, const char* name) {
    void* s = server.symbol(name);
    if (!s) throw std::runtime_error(std::string("The library has no export ") + name);
    return reinterpret_cast<F>(s);
}

// The description text of the library's error object for this thread.
std::string lastError(const com::InprocServer& server) {
    return text::utf16ToUtf8(server.takeErrorDescription());
}

int registration(const std::string& path, const char* entry) {
    com::InprocServer server = com::InprocServer::load(path);
    HRESULT hr = symbol<HRESULT (*)()>(server, entry)();
    if (com::failed(hr)) {
        std::cerr << entry << " failed: " << hex(static_cast<std::uint32_t>(hr)) << " " << lastError(server) << "\n";
        return 1;
    }
    std::cout << entry << ": " << path << "\n";
    return 0;
}

// The library registered for the ProgID, as creation by ProgID finds it.
struct Loaded {
    com::InprocServer server;
    com::CLSID clsid{};
};

Loaded findRegistered() {
    registry::Registry reg(registry::Registry::defaultPath());
    Loaded l;
    if (!com::clsidFromProgId(reg, kProgID, l.clsid))
        throw std::runtime_error(std::string(kProgID) + " is not registered (registry " + reg.file() + ")");
    if (com::inprocServerPath(reg, l.clsid).empty())
        throw std::runtime_error("No InprocServer32 for " + com::formatGuid(l.clsid));
    l.server = com::InprocServer::forClass(reg, l.clsid);
    return l;
}

com::IDispatch* createObject(const Loaded& l) {
    com::IDispatch* object = nullptr;
    HRESULT hr = l.server.createInstance(l.clsid, com::IDispatch::iid, reinterpret_cast<void**>(&object));
    if (com::failed(hr))
        throw std::runtime_error("Creating " + std::string(kProgID) + " failed: " + hex(static_cast<std::uint32_t>(hr)) +
                                 " " + lastError(l.server));
    return object;
}

const com::InterfaceDescription& description(const Loaded& l) {
    using DescribeFn = const com::InterfaceDescription* (*)();
    return *symbol<DescribeFn>(l.server, "DravolenOpisInterfejsu")();
}

// Every method, or the one named, with its DISPID, slot and parameters.
int listMethods(const char* only) {
    Loaded l = findRegistered();
    const auto& d = description(l);
    if (only) {
        const com::MethodDescription* m = d.findByName(std::string_view(only));
        if (!m) throw UnknownMethod(std::string("No method ") + only);
        std::cout << tools::describeMethod(*m);
        return 0;
    }
    for (const auto& m : d.methods()) std::cout << tools::describeMethod(m);
    return 0;
}

// `call [--json] METHOD NAME=VALUE...` from argv[first] on.
int callMethod(int argc, char** argv, int first) {
    tools::Output format = tools::Output::Lines;
    if (first < argc && std::strcmp(argv[first], "--json") == 0) {
        format = tools::Output::Json;
        ++first;
    }
    if (first >= argc) return usageError("call needs a METHOD");
    const std::string name = argv[first];
    Loaded l = findRegistered();
    const com::MethodDescription* method = description(l).findByName(std::string_view(name));
    if (!method) throw UnknownMethod("No method " + name + " (dravolen methods lists them)");
    // Every name and value is checked before the object exists; a refusal
    // shows the method's parameters after its reason.
    try {
        tools::PreparedCall call(*method, tools::parseArguments(argc, argv, first + 1));
        com::IDispatch* object = createObject(l);
        int status = call.invoke(*object, std::cout, std::cerr, [&] { return lastError(l.server); }, format);
        object->Release();
        return status;
    } catch (const tools::Refusal& e) {
        std::cerr << "dravolen: " << e.what() << "\n" << tools::describeMethod(*method);
        return kUsage;
    }
}

std::string randomSecret() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < 36; ++i) s += alphabet[rd() % (sizeof alphabet - 1)];
    return s;
}

// Adds the technical login to the port's settings file, creating it with
// owner-only rights; an existing file must end in its [dravolen] section.
void writeTechnicalLogin(const std::string& file, const std::string& login, const std::string& password) {
    std::string existing;
    if (std::ifstream in{file, std::ios::binary}) existing.assign(std::istreambuf_iterator<char>(in), {});
    auto lastSection = existing.rfind('[');
    bool endsInOwnSection = lastSection != std::string::npos &&
                            text::upperAscii(existing.substr(lastSection, 10)) == "[DRAVOLEN]";
    if (!existing.empty() && !endsInOwnSection)
        throw std::runtime_error(file + " does not end in its [dravolen] section; add TECH_LOGIN and TECH_PASSWORD there");
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) throw std::runtime_error("Cannot write " + file);
    std::string lines = (existing.empty() ? "[dravolen]\n" : "") + std::string("TECH_LOGIN=") + login +
                        "\nTECH_PASSWORD=" + password + "\n";
    bool ok = ::write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("Cannot write " + file);
    std::cout << "technical login written to " << file << " (readable by its owner only)\n";
}

// The folder of the registered library, where its settings lie; empty
// when nothing is registered.
std::string libraryFolder() {
    try {
        registry::Registry reg(registry::Registry::defaultPath());
        com::CLSID clsid;
        if (com::clsidFromProgId(reg, kProgID, clsid))
            if (std::string path = com::inprocServerPath(reg, clsid); !path.empty())
                return path.substr(0, path.find_last_of('/') + 1);
    } catch (const std::exception&) {
    }
    return {};
}

// What the settings file gives reason to say, on standard error: a
// technical login not used because others may read the file (never the
// values), a missing file, keys outside its section.
void warnSettings(const config::PortSettings& settings, bool fileIsWrittenNext) {
    if (!settings.secretsIgnoredReason.empty()) std::cerr << "dravolen: " << settings.secretsIgnoredReason << "\n";
    for (const auto& w : settings.warnings)
        if (settings.configFileFound || !fileIsWrittenNext) std::cerr << "dravolen: warning: " << w << "\n";
}

void warnSettings() {
    const std::string folder = libraryFolder();
    if (folder.empty()) return;  // the call itself says that nothing is registered
    try {
        warnSettings(config::loadPortSettings(folder), false);
    } catch (const std::exception&) {
        // A settings file that cannot be read is reported where it is used.
    }
}

// `init-db NAME [--demo] [--data-folder DIR]`: the database goes into the
// data folder of the registered library's settings, or into DIR. With no
// library registered and no DIR it is refused rather than written into the
// current folder.
int initDatabase(const std::string& name, bool demo, const std::string& dataFolder) {
    std::string folder = libraryFolder();
    if (folder.empty() && dataFolder.empty()) {
        throw std::runtime_error(std::string(kProgID) + " is not registered (registry " +
                                 registry::Registry::defaultPath() +
                                 "): register the library first, beside which its settings and data folder lie, "
                                 "or give --data-folder DIR");
    }
    std::string data = dataFolder;
    if (!data.empty() && data.front() != '/') data = std::filesystem::absolute(data).string();
    if (folder.empty()) folder = data + "/";
    config::PortSettings settings = config::loadPortSettings(folder);
    if (!data.empty()) {
        settings.dataFolder = data;
        settings.origins["DATA_FOLDER"] = "--data-folder";
    }
    const bool makesLogin = demo && (settings.techLogin.empty() || settings.techPassword.empty());
    warnSettings(settings, makesLogin);
    if (makesLogin) {
        if (!data.empty()) std::filesystem::create_directories(data);
        // The demo makes its own technical login, kept in a settings file
        // that only its owner may read.
        settings.techLogin = settings.techLogin.empty() ? "dravolen_tech" : settings.techLogin;
        settings.techPassword = randomSecret();
        writeTechnicalLogin(config::configFilePath(folder), settings.techLogin, settings.techPassword);
    }
    if (settings.techLogin.empty() || settings.techPassword.empty())
        throw std::runtime_error("No technical login configured (" + settings.describe() + ")");
    std::string file =
        accountingdb::createDatabase(settings.dataFolder, name, demo, settings.techLogin, settings.techPassword);
    std::cout << "created " << file << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    if (argc == 2 && (command == "help" || command == "--help" || command == "-h")) return usage(std::cout, 0);
    try {
        if (command == "register" || command == "unregister") {
            if (argc != 3) return usageError(command + " needs one LIBRARY");
            return registration(argv[2], command == "register" ? "DllRegisterServer" : "DllUnregisterServer");
        }
        if (command == "methods") {
            if (argc > 3) return usageError("methods takes at most one METHOD");
            return listMethods(argc == 3 ? argv[2] : nullptr);
        }
        if (command == "call") {
            warnSettings();
            return callMethod(argc, argv, 2);
        }
        if (command == "init-db") {
            bool demo = false;
            std::string dataFolder;
            bool wellFormed = argc >= 3 && argv[2][0] != '-';
            for (int i = 3; i < argc && wellFormed; ++i) {
                if (std::strcmp(argv[i], "--demo") == 0 && !demo)
                    demo = true;
                else if (std::strcmp(argv[i], "--data-folder") == 0 && dataFolder.empty() && i + 1 < argc &&
                         argv[i + 1][0] != '\0')
                    dataFolder = argv[++i];
                else
                    wellFormed = false;
            }
            if (!wellFormed) return usageError("init-db needs a NAME, optionally --demo and --data-folder DIR");
            return initDatabase(argv[2], demo, dataFolder);
        }
    } catch (const UnknownMethod& e) {
        std::cerr << "dravolen: " << e.what() << "\n";
        return kUsage;
    } catch (const std::exception& e) {
        std::cerr << "dravolen: " << e.what() << "\n";
        return kCallFailed;
    }
    return usageError("unknown command " + command);
}
