#pragma once

#include <QString>

namespace agregar::db {
struct DriverSettings;
}

namespace agregar {

// The module's own settings, read from agregar.conf (see base/SettingsFile.h) at every call.
class ModuleConfig
{
public:
    // The password of the database role enabled at every session start. AGREGAR_ROLE_PASSWORD
    // overrides the file. Throws AgregarError when neither gives one.
    static QString rolePassword();
    // The database driver and its options ([database] driver, odbc_driver, odbc_server_attribute,
    // odbc_attributes, odbc_target); missing keys keep their defaults. Throws AgregarError for a
    // value outside its choices.
    static db::DriverSettings driverSettings();
    // Whether the module shows the error that ends a host call in an error box ([host] error_display=box)
    // or leaves it to the host, which reads it through AgregarUltimoErro (error_display=last_error).
    // The ERP knows only the four original exports, so on Windows the box is the default.
    static bool moduleShowsHostCallErrors();
};

} // namespace agregar
