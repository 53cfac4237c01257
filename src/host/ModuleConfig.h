#pragma once

#include <QString>
#include <QStringList>

namespace agregar::db { struct DriverSettings; }

namespace agregar {

// The module's own settings, read from agregar.conf (INI). The file is looked for at the path in
// AGREGAR_CONFIG, then beside the running program or module library, then in /etc/agregar.
class ModuleConfig
{
public:
    static QStringList searchPaths();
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
    // Where the module library itself lies; set by the module at load so its folder is searched.
    static void setModuleDirectory(const QString &directory);

private:
    static QString value(const QString &key);
};

} // namespace agregar
