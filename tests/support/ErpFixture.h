#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

// The hand-made database of the export tests.
#define AGREGAR_SMALL_ERP_SQL AGREGAR_SOURCE_DIR "/tests/fixtures/small_erp.sql"

namespace agregar {
class TGlobal_Library;
}

namespace agregar::testing {

// A small embedded ERP database in a temporary folder: the schema, one user allowed to work with
// the companies given, the role password, and a plain administrative connection for fixture rows.
class ErpFixture
{
public:
    static inline const QString kUser = QStringLiteral("TESTE");
    static inline const QString kPassword = QStringLiteral("senha-de-teste");
    static inline const QString kRolePassword = QStringLiteral("papel-de-teste");

    explicit ErpFixture(const QList<int> &companies = { 1, 7 });
    ~ErpFixture();

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QSqlDatabase admin() const;
    // Runs one statement on the administrative connection; fails the test on error.
    void exec(const QString &sql, const QVariantList &values = {}) const;
    // Runs a script of statements each ending in ";" at the end of a line (no ";" inside texts).
    void runScript(const QString &path) const;
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    // A session module connected to this database as the fixture's user, in a comma locale.
    std::unique_ptr<TGlobal_Library> openSession(const QString &company) const;
    // The host's parameter block for this database.
    QByteArray parameterBlock(const QString &company = QString()) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_connectionName;
};

} // namespace agregar::testing
