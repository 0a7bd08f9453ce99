/*
 * Binds the data access layer's provider name "odbc" to a factory that builds an OdbcSession from
 * the connection values and the registered driver settings.
 */
#include "platform/odbc/odbc_provider.h"

#include "platform/odbc/odbc_session.h"

namespace dravolen::odbc {

void registerOdbcProvider(const DriverSettings& settings) {
    // The settings are captured by copy, so the caller's object may change or go after the
    // registration.
    ado::registerProvider("odbc", [settings](const ado::ConnectionString& values,
                                             const ado::SessionOptions& options) {
        const LongTexts longTexts =
            isMicrosoftDriver(settings.driver) ? LongTexts::UnlimitedLength : LongTexts::LongTypes;
        return std::unique_ptr<ado::Session>(new OdbcSession(odbcConnectionText(values, settings), values.password(),
                                                             options, settings.loginTimeoutSeconds, longTexts));
    });
}

void registerOdbcProvider(const std::string& driver) {
    DriverSettings settings;
    settings.driver = driver;
    registerOdbcProvider(settings);
}

}  // namespace dravolen::odbc
