/*
 * Keeps the module's connection and runs the preparing statements through its after-connect
 * callback. DBSyncXE stores the host's values and opens; the callback then sends role, language
 * parameters and company, in that order. SetEmpresa later changes the company with the same
 * statement as the callback.
 */
#include "host/TGlobal_Library.h"

#include "base/Log.h"
#include "db/SqlStatement.h"
#include "host/ModuleConfig.h"
#include "host/ParameterBlock.h"
#include "host/SessionStatements.h"

namespace agregar {
namespace {

// Names both the key in the host's block and the connection parameter, so what DBSyncXE stores is
// what defaultCompany reads.
const QString kDefaultCompany = QStringLiteral("DEFAULT COMPANY");

} // namespace

TGlobal_Library::TGlobal_Library(FormatSettings settings)
    : m_settings(std::move(settings))
{
    m_connection.setDriverSettingsSource(&ModuleConfig::driverSettings);
    // The callback holds this, so the object must stay at its address as long as the connection
    // can call it.
    m_connection.setAfterConnect(
        [this](db::DatabaseConnection &connection) { DBXConnectionAfterConnect(connection); });
}

QString TGlobal_Library::rolePassword() const
{
    return m_rolePassword ? *m_rolePassword : ModuleConfig::rolePassword();
}

double TGlobal_Library::defaultCompany() const
{
    double company = 0;
    return m_settings.toDouble(m_connection.param(kDefaultCompany), &company) ? company : 0;
}

void TGlobal_Library::DBXConnectionAfterConnect(db::DatabaseConnection &connection)
{
    db::SqlStatement statement(connection);
    statement.setLines(roleStatement(rolePassword()));
    statement.execute();
    statement.setLines(nationalLanguageStatement());
    statement.execute();
    statement.setLines(setEmpresaStatement());
    statement.bindDouble(QStringLiteral("empresa"), defaultCompany());
    statement.execute();
}

void TGlobal_Library::DBSyncXE(const ParameterBlock &block)
{
    m_connection.setDatabaseName(block.value(QStringLiteral("SERVER NAME")));
    m_connection.setUserName(block.value(QStringLiteral("USER NAME")));
    m_connection.setPassword(block.value(QStringLiteral("PASSWORD")));
    // Has to come before open, because the after-connect callback reads this parameter for the
    // company it sends.
    m_connection.setParam(kDefaultCompany, block.value(kDefaultCompany));
    m_connection.open();
    qCInfo(log::host) << "sessão do módulo conectada";
}

void TGlobal_Library::SetEmpresa(double code)
{
    db::SqlStatement statement(m_connection, setEmpresaStatement());
    statement.bindDouble(QStringLiteral("empresa"), code);
    statement.execute();
}

} // namespace agregar
