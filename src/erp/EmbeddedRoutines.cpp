#include "erp/EmbeddedRoutines.h"

#include "base/AgregarError.h"
#include "erp/ErpSchema.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

// Built twice: into the core, registering on the connections the module opens itself, and as a
// loadable SQLite extension, so that a connection opened by someone else (the SQLite ODBC driver)
// gets the same routines. An extension reaches SQLite only through the loader's table of calls.
#ifdef AGREGAR_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#else
#include "db/EmbeddedQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>
#endif

#include <cmath>
#include <memory>
#include <optional>
#include <variant>

namespace agregar::erp {

namespace {

// Raised inside a routine; the guard turns it into the statement's error.
struct RoutineError
{
    QByteArray text;
};

// Oracle has one NUMBER type; SQLite values arrive as whole or floating-point numbers.
using Number = std::variant<qint64, double>;

double toDouble(const Number &number)
{
    return std::visit([](auto value) { return static_cast<double>(value); }, number);
}

// The state of one database session: one per connection, shared by its routines.
struct Session
{
    QString user; // null until logon
    std::optional<Number> company = Number(qint64(0));
};

using SessionHandle = std::shared_ptr<Session>;

Session &sessionOf(sqlite3_context *context)
{
    return **static_cast<SessionHandle *>(sqlite3_user_data(context));
}

QString textOf(sqlite3_value *value)
{
    return QString::fromUtf8(
        reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
}

void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context *context, const Number &number)
{
    if (const qint64 *whole = std::get_if<qint64>(&number))
        sqlite3_result_int64(context, *whole);
    else
        sqlite3_result_double(context, std::get<double>(number));
}

// A text reads as a number when it is an optional sign, digits and at most one point, with
// blanks around; whole values that fit become whole numbers.
std::optional<Number> parseNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^ *([+-]?)([0-9]*)(?:\\.([0-9]*))? *$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return std::nullopt;
    const QString sign = match.captured(1);
    const QString integerDigits = match.captured(2);
    const QString fractionDigits = match.captured(3);
    const bool whole = fractionDigits.count(QLatin1Char('0')) == fractionDigits.size();
    if (whole) {
        bool fits = false;
        const qint64 value
            = (sign + (integerDigits.isEmpty() ? QStringLiteral("0") : integerDigits)).toLongLong(&fits);
        if (fits)
            return Number(value);
    }
    return Number((sign + integerDigits + QLatin1Char('.') + fractionDigits + QLatin1Char('0')).toDouble());
}

// Oracle's implicit conversion to a number: numbers stay, texts must read as numbers.
std::optional<Number> numberOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return Number(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return Number(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return parseNumber(textOf(value));
    default:
        return std::nullopt;
    }
}

Number requireNumber(sqlite3_value *value)
{
    if (const std::optional<Number> number = numberOf(value))
        return *number;
    throw RoutineError { QByteArrayLiteral("ORA-01722: invalid number") };
}

// The digits of a number's magnitude, without exponent: "12", "0.5", "1234.25".
QString magnitudeDigits(const Number &number)
{
    if (const qint64 *whole = std::get_if<qint64>(&number)) {
        const quint64 magnitude
            = *whole < 0 ? 0 - static_cast<quint64>(*whole) : static_cast<quint64>(*whole);
        return QString::number(magnitude);
    }
    return QString::number(std::fabs(std::get<double>(number)), 'f', QLocale::FloatingPointShortest);
}

bool isNegative(const Number &number)
{
    return toDouble(number) < 0;
}

// A number as Oracle writes it without a format: no trailing zeros, no zero before the point.
QString oracleNumberText(const Number &number)
{
    QString digits = magnitudeDigits(number);
    if (digits.startsWith(QLatin1String("0.")))
        digits.remove(0, 1);
    return isNegative(number) ? QLatin1Char('-') + digits : digits;
}

struct RoundedDigits
{
    QString integer; // without leading zeros; empty when the integer part is zero
    QString fraction; // exactly the asked number of digits
};

// Rounds decimal digits half away from zero, on the decimal text, as Oracle rounds its
// decimal numbers (so 0.125 gives 0.13).
RoundedDigits roundDigits(const QString &magnitude, qsizetype decimals)
{
    const qsizetype point = magnitude.indexOf(QLatin1Char('.'));
    const QString integer = point < 0 ? magnitude : magnitude.left(point);
    const QString fraction = point < 0 ? QString() : magnitude.mid(point + 1);
    const bool roundUp = fraction.size() > decimals && fraction.at(decimals) >= QLatin1Char('5');
    QString digits = integer + fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    if (roundUp) {
        qsizetype at = digits.size() - 1;
        for (; at >= 0 && digits.at(at) == QLatin1Char('9'); --at)
            digits[at] = QLatin1Char('0');
        if (at < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[at] = QChar(digits.at(at).unicode() + 1);
    }
    QString integerPart = digits.left(digits.size() - decimals);
    while (integerPart.startsWith(QLatin1Char('0')))
        integerPart.remove(0, 1);
    return { integerPart, digits.right(decimals) };
}

bool isNumberModel(QStringView model)
{
    static const QRegularExpression pattern(QStringLiteral("^[09]*(\\.[09]*)?$"));
    return pattern.match(model).hasMatch()
        && (model.contains(QLatin1Char('0')) || model.contains(QLatin1Char('9')));
}

// to_char with a number format of 0 and 9 digits, an optional point and an optional FM prefix.
// Oracle keeps one position for the sign (blank when positive) before the first digit shown;
// '9' shows a digit only where it is significant, '0' from its position on always.
QString formatNumber(const Number &number, const QString &mask)
{
    const bool fillMode = mask.startsWith(QLatin1String("FM"), Qt::CaseInsensitive);
    const QStringView model = QStringView(mask).mid(fillMode ? 2 : 0);
    if (!isNumberModel(model))
        throw RoutineError { QByteArrayLiteral("ORA-01481: invalid number format model") };
    const qsizetype point = model.indexOf(QLatin1Char('.'));
    const QStringView integerModel = point < 0 ? model : model.left(point);
    const QStringView fractionModel = point < 0 ? QStringView() : model.mid(point + 1);

    const RoundedDigits rounded = roundDigits(magnitudeDigits(number), fractionModel.size());
    if (rounded.integer.size() > integerModel.size())
        return QString(model.size() + 1, QLatin1Char('#'));

    const qsizetype firstZero = integerModel.indexOf(QLatin1Char('0'));
    const qsizetype forcedDigits = firstZero < 0 ? 0 : integerModel.size() - firstZero;
    QString integer = rounded.integer.rightJustified(forcedDigits, QLatin1Char('0'));
    if (integer.isEmpty() && fractionModel.isEmpty())
        integer = QStringLiteral("0");

    QString fraction = rounded.fraction;
    if (fillMode) {
        while (!fraction.isEmpty() && fraction.endsWith(QLatin1Char('0'))
            && fractionModel.at(fraction.size() - 1) == QLatin1Char('9'))
            fraction.chop(1);
    }

    const bool isZero = rounded.integer.isEmpty() && fraction.count(QLatin1Char('0')) == fraction.size();
    const QChar sign = isNegative(number) && !isZero ? QLatin1Char('-') : QLatin1Char(' ');
    QString text = sign + integer;
    if (point >= 0)
        text += QLatin1Char('.') + fraction;
    return fillMode ? text.trimmed() : text.rightJustified(model.size() + 1, QLatin1Char(' '));
}

bool isNumeric(sqlite3_value *value)
{
    const int type = sqlite3_value_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

bool numbersEqual(const Number &left, const Number &right)
{
    if (std::holds_alternative<qint64>(left) && std::holds_alternative<qint64>(right))
        return std::get<qint64>(left) == std::get<qint64>(right);
    return toDouble(left) == toDouble(right);
}

// The bytes a value compares by as text: numbers in Oracle's writing, texts and blobs as stored.
QByteArray comparisonBytes(sqlite3_value *value)
{
    if (isNumeric(value))
        return oracleNumberText(*numberOf(value)).toUtf8();
    return QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
}

// decode compares in the type of its first search value: numerically when that is a number,
// as text otherwise. NULL matches only NULL.
bool decodeMatches(sqlite3_value *expression, sqlite3_value *search, bool numeric)
{
    const bool expressionNull = sqlite3_value_type(expression) == SQLITE_NULL;
    const bool searchNull = sqlite3_value_type(search) == SQLITE_NULL;
    if (expressionNull || searchNull)
        return expressionNull && searchNull;
    if (numeric)
        return numbersEqual(requireNumber(expression), requireNumber(search));
    return comparisonBytes(expression) == comparisonBytes(search);
}

void decodeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 3)
        throw RoutineError { QByteArrayLiteral("ORA-00938: not enough arguments for function") };
    const bool numeric = isNumeric(argv[1]);
    for (int search = 1; search + 1 < argc; search += 2) {
        if (decodeMatches(argv[0], argv[search], numeric)) {
            sqlite3_result_value(context, argv[search + 1]);
            return;
        }
    }
    const bool hasDefault = argc % 2 == 0;
    if (hasDefault)
        sqlite3_result_value(context, argv[argc - 1]);
    else
        sqlite3_result_null(context);
}

void nvlFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_result_value(context, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

void toCharFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (!isNumeric(argv[0])) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const Number number = *numberOf(argv[0]);
    if (argc == 1)
        resultText(context, oracleNumberText(number));
    else if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        resultText(context, formatNumber(number, textOf(argv[1])));
}

void toNumberFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    // Oracle keeps no empty text: '' is NULL there.
    if (type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) == 0))
        sqlite3_result_null(context);
    else
        resultNumber(context, requireNumber(argv[0]));
}

template <QString (*Convert)(const QString &)>
void letterCaseFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (isNumeric(argv[0]))
        resultText(context, Convert(oracleNumberText(*numberOf(argv[0]))));
    else if (sqlite3_value_type(argv[0]) == SQLITE_TEXT)
        resultText(context, Convert(textOf(argv[0])));
    else
        sqlite3_result_value(context, argv[0]);
}

QString toUpperCase(const QString &text)
{
    return text.toUpper();
}

QString toLowerCase(const QString &text)
{
    return text.toLower();
}

// A statement the routines run on their own connection to read the server's tables.
class Lookup
{
public:
    Lookup(sqlite3_context *context, const char *sql)
        : m_db(sqlite3_context_db_handle(context))
    {
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    ~Lookup() { sqlite3_finalize(m_statement); }
    Lookup(const Lookup &) = delete;
    Lookup &operator=(const Lookup &) = delete;

    Lookup &bind(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        check(sqlite3_bind_text(
            m_statement, ++m_bound, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Lookup &bind(sqlite3_value *value)
    {
        check(sqlite3_bind_value(m_statement, ++m_bound, value));
        return *this;
    }
    bool next()
    {
        const int status = sqlite3_step(m_statement);
        if (status != SQLITE_ROW && status != SQLITE_DONE)
            fail();
        return status == SQLITE_ROW;
    }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
            sqlite3_column_bytes(m_statement, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    void check(int status)
    {
        if (status != SQLITE_OK)
            fail();
    }
    [[noreturn]] void fail() { throw RoutineError { QByteArray(sqlite3_errmsg(m_db)) }; }

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    int m_bound = 0;
};

// Checks a name and password against one of the server's password tables.
bool credentialsMatch(
    sqlite3_context *context, const char *lookupSql, sqlite3_value *name, sqlite3_value *password)
{
    if (sqlite3_value_type(name) != SQLITE_TEXT || sqlite3_value_type(password) != SQLITE_TEXT)
        return false;
    Lookup lookup(context, lookupSql);
    lookup.bind(oracleName(textOf(name)));
    return lookup.next() && passwordMatches({ lookup.text(0), lookup.text(1) }, textOf(password));
}

void logonFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (!credentialsMatch(
            context, "SELECT SALT, SENHA_HASH FROM ORA_USUARIO WHERE USUARIO = ?", argv[0], argv[1]))
        throw RoutineError { QByteArrayLiteral("ORA-01017: invalid username/password; logon denied") };
    sessionOf(context).user = oracleName(textOf(argv[0]));
    sqlite3_result_null(context);
}

bool roleExists(sqlite3_context *context, const QString &role)
{
    Lookup lookup(context, "SELECT 1 FROM ORA_ROLE WHERE ROLE = ?");
    lookup.bind(role);
    return lookup.next();
}

void setRoleFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const QString role = oracleName(textOf(argv[0]));
    if (!roleExists(context, role))
        throw RoutineError { QStringLiteral("ORA-01919: role '%1' does not exist").arg(role).toUtf8() };
    if (!credentialsMatch(context, "SELECT SALT, SENHA_HASH FROM ORA_ROLE WHERE ROLE = ?", argv[0], argv[1]))
        throw RoutineError {
            QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role).toUtf8()
        };
    sqlite3_result_null(context);
}

void userFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const QString &user = sessionOf(context).user;
    if (user.isNull())
        sqlite3_result_null(context);
    else
        resultText(context, user);
}

// The embedded database keeps its texts and dates in one fixed form, so there is no
// national-language setting to make.
void setNlsParametersFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_null(context);
}

void setCompanyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    Session &session = sessionOf(context);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        session.company.reset();
    else
        session.company = requireNumber(argv[0]);
    sqlite3_result_null(context);
}

void getCompanyFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const std::optional<Number> &company = sessionOf(context).company;
    if (company)
        resultNumber(context, *company);
    else
        sqlite3_result_null(context);
}

void companyPermissionFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const QString &user = sessionOf(context).user;
    bool allowed = false;
    if (!user.isNull() && sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        Lookup lookup(context, "SELECT 1 FROM ORA_PERMISSAO WHERE USUARIO = ? AND CODIGO_EMPRESA = ?");
        lookup.bind(user).bind(argv[0]);
        allowed = lookup.next();
    }
    sqlite3_result_int(context, allowed ? 1 : 0);
}

void sysdateFunction(sqlite3_context *context, int, sqlite3_value **)
{
    Lookup lookup(context, "SELECT DESLOCAMENTO_SEGUNDOS, INSTANTE_FIXO FROM ORA_RELOGIO");
    const bool configured = lookup.next();
    if (configured && !lookup.isNull(1))
        resultText(context, lookup.text(1));
    else
        resultText(
            context, toErpDateTime(QDateTime::currentDateTime().addSecs(configured ? lookup.integer(0) : 0)));
}

using Routine = void (*)(sqlite3_context *, int, sqlite3_value **);

// Errors must not cross SQLite's C frames: every routine reports through its context.
template <Routine Body> void guarded(sqlite3_context *context, int argc, sqlite3_value **argv) noexcept
{
    try {
        Body(context, argc, argv);
    } catch (const RoutineError &error) {
        sqlite3_result_error(context, error.text.constData(), static_cast<int>(error.text.size()));
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    } catch (...) {
        sqlite3_result_error(context, "internal error in an embedded routine", -1);
    }
}

void releaseSession(void *handle)
{
    delete static_cast<SessionHandle *>(handle);
}

struct RoutineDefinition
{
    const char *name;
    int argumentCount; // -1: any
    bool deterministic;
    Routine routine;
};

// Oracle's functions keep Oracle's names, replacing SQLite's own upper and lower; the server
// routines follow the naming of the dialect adapter.
const RoutineDefinition kRoutines[] = {
    { "DECODE", -1, true, &guarded<decodeFunction> },
    { "NVL", 2, true, &guarded<nvlFunction> },
    { "TO_CHAR", 1, true, &guarded<toCharFunction> },
    { "TO_CHAR", 2, true, &guarded<toCharFunction> },
    { "TO_NUMBER", 1, true, &guarded<toNumberFunction> },
    { "UPPER", 1, true, &guarded<letterCaseFunction<toUpperCase>> },
    { "LOWER", 1, true, &guarded<letterCaseFunction<toLowerCase>> },
    { "ORA_USER", 0, false, &guarded<userFunction> },
    { "ORA_SYSDATE", 0, false, &guarded<sysdateFunction> },
    { "ORA_LOGON", 2, false, &guarded<logonFunction> },
    { "ORA_SET_ROLE", 2, false, &guarded<setRoleFunction> },
    { "VORTA__SET_NLS_PARAMETERS", 0, false, &guarded<setNlsParametersFunction> },
    { "VORTA__PKG_VORTA__SET_EMPRESA", 1, false, &guarded<setCompanyFunction> },
    { "VORTA__PKG_VORTA__GET_EMPRESA", 0, false, &guarded<getCompanyFunction> },
    { "VORTA__PERMISSAO_EMPRESA", 1, false, &guarded<companyPermissionFunction> },
};

void registerRoutine(sqlite3 *handle, const RoutineDefinition &definition, const SessionHandle &session)
{
    const int flags = SQLITE_UTF8 | (definition.deterministic ? SQLITE_DETERMINISTIC : 0);
    // Each registration owns one reference, so the session lives until the last routine goes.
    const int status = sqlite3_create_function_v2(handle, definition.name, definition.argumentCount, flags,
        new SessionHandle(session), definition.routine, nullptr, nullptr, &releaseSession);
    if (status != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

void installOn(sqlite3 *handle)
{
    const SessionHandle session = std::make_shared<Session>();
    for (const RoutineDefinition &definition : kRoutines)
        registerRoutine(handle, definition, session);
    if (sqlite3_exec(handle, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

} // namespace

#ifndef AGREGAR_SQLITE_EXTENSION
void installRoutines(QSqlDatabase &db)
{
    installOn(db::embeddedHandle(db));
}

void logon(QSqlDatabase &db, const QString &user, const QString &password)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT ORA_LOGON(?, ?)")))
        throw DatabaseError(query.lastError().databaseText());
    query.addBindValue(user);
    query.addBindValue(password);
    if (!query.exec())
        throw DatabaseError(query.lastError().databaseText());
}
#endif

} // namespace agregar::erp

#ifdef AGREGAR_SQLITE_EXTENSION
// SQLite derives this entry point from the library's file name, libagregar_routines.so.
extern "C" __attribute__((visibility("default"))) int sqlite3_agregarroutines_init(
    sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    try {
        agregar::erp::installOn(db);
        return SQLITE_OK;
    } catch (const agregar::AgregarError &error) {
        *errorMessage = sqlite3_mprintf("%s", error.text().toUtf8().constData());
    } catch (...) {
        *errorMessage = sqlite3_mprintf("%s", "the ERP routines could not be registered");
    }
    return SQLITE_ERROR;
}
#endif
