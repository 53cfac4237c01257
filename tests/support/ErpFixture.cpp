#include "support/ErpFixture.h"

#include "erp/EmbeddedSession.h"
#include "erp/ErpSchema.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <stdexcept>

namespace agregar::testing {
namespace {

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw std::runtime_error(query.lastError().text().toStdString());
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    return query;
}

} // namespace

ErpFixture::ErpFixture(const QList<int> &companies)
    : m_path(m_dir.filePath(QStringLiteral("erp.db")))
    , m_connectionName(QStringLiteral("fixture-admin-%1").arg(quintptr(this)))
{
    erp::registerEmbeddedSession();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    if (!db.open())
        throw std::runtime_error("cannot create the fixture database");
    erp::createSchema(db);
    erp::createUser(db, kUser, kPassword);
    erp::setRolePassword(db, QStringLiteral("VORTA_USER"), kRolePassword);
    for (const int company : companies)
        erp::grantCompany(db, kUser, company);
}

ErpFixture::~ErpFixture()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase ErpFixture::admin() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void ErpFixture::exec(const QString &sql, const QVariantList &values) const
{
    run(admin(), sql, values);
}

void ErpFixture::runScript(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fixture script");
    const QString script = QString::fromUtf8(file.readAll());
    static const QRegularExpression statementEnd(QStringLiteral(";[ \\t]*\\r?\\n"));
    // One transaction: a test that builds a fresh database for each case pays one sync, not one
    // per statement.
    exec(QStringLiteral("BEGIN"));
    try {
        for (const QString &statement : script.split(statementEnd, Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty())
                exec(statement);
        }
    } catch (...) {
        exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    exec(QStringLiteral("COMMIT"));
}

QVariant ErpFixture::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = run(admin(), sql, values);
    return query.next() ? query.value(0) : QVariant();
}

std::unique_ptr<TGlobal_Library> ErpFixture::openSession(const QString &company) const
{
    auto library = std::make_unique<TGlobal_Library>(FormatSettings::brazilian());
    library->setRolePassword(kRolePassword);
    library->DBSyncXE(ParameterBlock::fromAnsi(parameterBlock(company).constData()));
    return library;
}

QByteArray ErpFixture::parameterBlock(const QString &company) const
{
    return ParameterBlock::build(
        { { QStringLiteral("SERVER NAME"), m_path }, { QStringLiteral("USER NAME"), kUser },
            { QStringLiteral("PASSWORD"), kPassword }, { QStringLiteral("DEFAULT COMPANY"), company } });
}

} // namespace agregar::testing
