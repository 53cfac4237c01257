#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace agregar {

// The module's settings file, agregar.conf (INI). It is looked for at the path in AGREGAR_CONFIG,
// then beside the module library, then beside the running program, then in /etc/agregar.
class SettingsFile
{
public:
    static QStringList searchPaths();
    // The first non-empty value of the key ("section/name") among the files found; empty when none
    // gives one. Throws AgregarError when AGREGAR_CONFIG names a file that does not exist or cannot
    // be read.
    static QString value(const QString &key);
    // Where the module library itself lies; set by the module at load so its folder is searched.
    static void setModuleDirectory(const QString &directory);

    // The choice whose name matches the text, letter case aside. Throws AgregarError naming the
    // key and the valid names otherwise.
    template <typename Choice>
    static Choice choiceOf(
        const QString &key, const QString &text, const QList<std::pair<QLatin1String, Choice>> &choices)
    {
        QStringList names;
        for (const auto &[name, choice] : choices) {
            if (text.compare(name, Qt::CaseInsensitive) == 0)
                return choice;
            names << name;
        }
        throwInvalidChoice(key, text, names);
    }

private:
    [[noreturn]] static void throwInvalidChoice(
        const QString &key, const QString &text, const QStringList &names);
};

} // namespace agregar
