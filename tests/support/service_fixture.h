#pragma once
// A service object as a caller creates it, on its own temporary world: a
// registry file naming a library folder, VamFK.ini with the login section
// "test", dravolen.conf with the technical login, and a demo accounting
// database served by the embedded provider.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "accountingdb/create_database.h"
#include "accountingdb/test_control.h"
#include "platform/com/bstr.h"
#include "platform/registry/registry.h"
#include "platform/text/codepage.h"
#include "server/obiekt_ksiegowania.h"
#include "service/ksiegowanie.h"
#include "service/rejestracja.h"
#include "tests/support/temp_folder.h"

namespace dravolen::testing {

class ServiceTest : public ::testing::Test {
protected:
    static constexpr const char* kLogin = "test";
    static constexpr const char* kDatabase = "ksiegi";
    static constexpr const char* kTechLogin = "dravolen_tech";
    static constexpr const char* kTechPassword = "0123456789abcdef0123456789abcdef0123";
    // The postings in progress of the test's own world.
    static constexpr const char* kIntentFile = "dravolen-intents.sqlite";

    void SetUp() override {
        ::setenv("DRAVOLEN_REGISTRY", dir.file("registry").c_str(), 1);
        ::setenv("DRAVOLEN_CONFIG", dir.file("dravolen.conf").c_str(), 1);
        dir.write("dravolen.conf",
                  "[dravolen]\nPROVIDER=embedded\nDATA_FOLDER=" + dir.file("data") +
                      "\nINTENT_FILE=" + dir.file(kIntentFile) + "\nTECH_LOGIN=" + kTechLogin +
                      "\nTECH_PASSWORD=" + kTechPassword + "\n",
                  0600);
        writeIni("ZAPISAC_BLAD_DO_PLIKU=T\r\nTESTOWANIE=N\r\nCZY_DEBUGOWANIE=N\r\nZAPISAC_LOG_DO_BAZY=N\r\n");
        registry::Registry reg(dir.file("registry"));
        service::ZarejestrujKlase(reg, dir.file("libdravolen.so"));
        std::filesystem::create_directories(dir.file("data"));
        databaseFile =
            accountingdb::TestControl::createTestDatabase(dir.file("data"), kDatabase, true, kTechLogin, kTechPassword);
        object = new service::KsiegowanieObiekt();
    }
    void TearDown() override {
        if (object) object->Release();
        ::unsetenv("DRAVOLEN_REGISTRY");
        ::unsetenv("DRAVOLEN_CONFIG");
    }

    // VamFK.ini with section VAMFK holding `flags` and the login section "test".
    void writeIni(const std::string& flags, const std::string& loginSection =
                                                "SERWER=localhost\r\nBAZA=ksiegi\r\nUZYTKOWNIK=ksiegowy\r\n") {
        dir.write("VamFK.ini", "[VAMFK]\r\n" + flags + "[test]\r\n" + loginSection);
    }

    service::TKsiegowanie& modul() { return object->modul(); }
    accountingdb::TestControl control() { return accountingdb::TestControl(databaseFile); }
    // Whether the journal holds a rollback command.
    bool wycofanoTransakcje() {
        for (const auto& e : control().journal())
            if (e.kind == "command" && e.name.find("ROLLBACK") != std::string::npos) return true;
        return false;
    }
    // The text log of the library.
    std::string log() const { return readFile(dir.file("libdravolen.log")); }

    TempFolder dir;
    std::string databaseFile;
    service::KsiegowanieObiekt* object = nullptr;
};

// A BSTR for the length of a call.
class Text {
public:
    Text(std::u16string_view s) : b_(com::allocBstr(s)) {}
    Text(const char* utf8) : b_(com::allocBstr(text::utf8ToUtf16(utf8))) {}
    ~Text() { com::SysFreeString(b_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator com::BSTR() const { return b_; }

private:
    com::BSTR b_;
};

// An [out] BSTR of a call, freed afterwards; str() as UTF-8.
class OutText {
public:
    ~OutText() { com::SysFreeString(b_); }
    com::BSTR* operator&() { return &b_; }
    std::string str() const { return text::utf16ToUtf8(com::bstrView(b_)); }

private:
    com::BSTR b_ = nullptr;
};

}  // namespace dravolen::testing
