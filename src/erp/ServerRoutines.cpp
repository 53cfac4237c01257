#include "erp/ServerRoutines.h"

#include "erp/LetterCase.h"
#include "erp/PasswordDigest.h"

// Built twice: into the core, on the SQLite library Qt's driver uses, and as a loadable SQLite
// extension, which reaches SQLite only through the loader's table of calls.
#ifdef AGREGAR_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#else
#include <sqlite3.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace agregar::erp {

namespace {

// Raised inside a routine; the guard turns it into the statement's error.
struct RoutineError
{
    std::string text;
};

// Oracle has one NUMBER type; SQLite values arrive as whole or floating-point numbers.
using Number = std::variant<std::int64_t, double>;

double toDouble(const Number &number)
{
    return std::visit([](auto value) { return static_cast<double>(value); }, number);
}

// The state of one database session: one per connection, shared by its routines.
struct Session
{
    std::optional<std::string> user; // none until logon
    std::optional<Number> company = Number(std::int64_t(0));
};

using SessionHandle = std::shared_ptr<Session>;

Session &sessionOf(sqlite3_context *context)
{
    return **static_cast<SessionHandle *>(sqlite3_user_data(context));
}

std::string textOf(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
}

void resultText(sqlite3_context *context, const std::string &text)
{
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context *context, const Number &number)
{
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&number))
        sqlite3_result_int64(context, *whole);
    else
        sqlite3_result_double(context, std::get<double>(number));
}

bool isDigits(std::string_view text)
{
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

template <typename Value> std::optional<Value> fromChars(const std::string &text)
{
    Value value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A text reads as a number when it is an optional sign, digits and at most one point, with
// blanks around; whole values that fit become whole numbers.
std::optional<Number> parseNumber(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+')
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view integerDigits = text.substr(0, point);
    const std::string_view fractionDigits
        = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!isDigits(integerDigits) || !isDigits(fractionDigits)
        || (integerDigits.empty() && fractionDigits.empty()))
        return std::nullopt;
    const std::string sign = negative ? "-" : "";
    const std::string integer = integerDigits.empty() ? std::string("0") : std::string(integerDigits);
    if (fractionDigits.find_first_not_of('0') == std::string_view::npos) {
        if (const std::optional<std::int64_t> whole = fromChars<std::int64_t>(sign + integer))
            return Number(*whole);
    }
    if (const std::optional<double> real
        = fromChars<double>(sign + integer + '.' + std::string(fractionDigits) + '0'))
        return Number(*real);
    return std::nullopt;
}

// Oracle's implicit conversion to a number: numbers stay, texts must read as numbers.
std::optional<Number> numberOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return Number(std::int64_t(sqlite3_value_int64(value)));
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
    throw RoutineError { "ORA-01722: invalid number" };
}

// The digits of a number's magnitude, without exponent and as few as tell the value: "12", "0.5",
// "1234.25".
std::string magnitudeDigits(const Number &number)
{
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&number)) {
        const std::uint64_t magnitude
            = *whole < 0 ? 0 - static_cast<std::uint64_t>(*whole) : static_cast<std::uint64_t>(*whole);
        return std::to_string(magnitude);
    }
    char digits[400]; // enough for any double written out in full
    const auto [end, error] = std::to_chars(
        std::begin(digits), std::end(digits), std::fabs(std::get<double>(number)), std::chars_format::fixed);
    if (error != std::errc())
        throw RoutineError { "ORA-01722: invalid number" };
    return std::string(digits, end);
}

bool isNegative(const Number &number)
{
    return toDouble(number) < 0;
}

// A number as Oracle writes it without a format: no trailing zeros, no zero before the point.
std::string oracleNumberText(const Number &number)
{
    std::string digits = magnitudeDigits(number);
    if (digits.starts_with("0."))
        digits.erase(0, 1);
    return isNegative(number) ? '-' + digits : digits;
}

struct RoundedDigits
{
    std::string integer; // without leading zeros; empty when the integer part is zero
    std::string fraction; // exactly the asked number of digits
};

// Rounds decimal digits half away from zero, on the decimal text, as Oracle rounds its
// decimal numbers (so 0.125 gives 0.13).
RoundedDigits roundDigits(const std::string &magnitude, std::size_t decimals)
{
    const std::size_t point = magnitude.find('.');
    const std::string integer = magnitude.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : magnitude.substr(point + 1);
    const bool roundUp = fraction.size() > decimals && fraction[decimals] >= '5';
    std::string digits = integer + fraction.substr(0, decimals);
    digits.append(decimals - std::min(decimals, fraction.size()), '0');
    if (roundUp) {
        std::size_t at = digits.size();
        for (; at > 0 && digits[at - 1] == '9'; --at)
            digits[at - 1] = '0';
        if (at == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[at - 1];
    }
    std::string integerPart = digits.substr(0, digits.size() - decimals);
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size()));
    return { integerPart, digits.substr(digits.size() - decimals) };
}

// A model of 0 and 9 digits with at most one point, holding at least one digit.
bool isNumberModel(std::string_view model)
{
    const std::size_t point = model.find('.');
    const auto isModelDigits
        = [](std::string_view part) { return part.find_first_not_of("09") == std::string_view::npos; };
    return isModelDigits(model.substr(0, point))
        && (point == std::string_view::npos || isModelDigits(model.substr(point + 1)))
        && model.find_first_of("09") != std::string_view::npos;
}

bool startsWithFillMode(std::string_view mask)
{
    return mask.size() >= 2 && (mask[0] == 'F' || mask[0] == 'f') && (mask[1] == 'M' || mask[1] == 'm');
}

std::string rightJustified(const std::string &text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// to_char with a number format of 0 and 9 digits, an optional point and an optional FM prefix.
// Oracle keeps one position for the sign (blank when positive) before the first digit shown;
// '9' shows a digit only where it is significant, '0' from its position on always.
std::string formatNumber(const Number &number, std::string_view mask)
{
    const bool fillMode = startsWithFillMode(mask);
    const std::string_view model = mask.substr(fillMode ? 2 : 0);
    if (!isNumberModel(model))
        throw RoutineError { "ORA-01481: invalid number format model" };
    const std::size_t point = model.find('.');
    const std::string_view integerModel = model.substr(0, point);
    const std::string_view fractionModel
        = point == std::string_view::npos ? std::string_view() : model.substr(point + 1);

    const RoundedDigits rounded = roundDigits(magnitudeDigits(number), fractionModel.size());
    if (rounded.integer.size() > integerModel.size())
        return std::string(model.size() + 1, '#');

    const std::size_t firstZero = integerModel.find('0');
    const std::size_t forcedDigits
        = firstZero == std::string_view::npos ? 0 : integerModel.size() - firstZero;
    std::string integer = rounded.integer;
    if (integer.size() < forcedDigits)
        integer.insert(0, forcedDigits - integer.size(), '0');
    if (integer.empty() && fractionModel.empty())
        integer.push_back('0');

    std::string fraction = rounded.fraction;
    if (fillMode) {
        while (!fraction.empty() && fraction.back() == '0' && fractionModel[fraction.size() - 1] == '9')
            fraction.pop_back();
    }

    const bool isZero = rounded.integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    std::string text = (isNegative(number) && !isZero ? "-" : " ") + integer;
    if (point != std::string_view::npos)
        text += '.' + fraction;
    if (fillMode)
        return text.substr(text.find_first_not_of(' '));
    return rightJustified(text, model.size() + 1);
}

bool isNumeric(sqlite3_value *value)
{
    const int type = sqlite3_value_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

bool numbersEqual(const Number &left, const Number &right)
{
    if (std::holds_alternative<std::int64_t>(left) && std::holds_alternative<std::int64_t>(right))
        return std::get<std::int64_t>(left) == std::get<std::int64_t>(right);
    return toDouble(left) == toDouble(right);
}

// The bytes a value compares by as text: numbers in Oracle's writing, texts and blobs as stored.
std::string comparisonBytes(sqlite3_value *value)
{
    if (isNumeric(value))
        return oracleNumberText(*numberOf(value));
    const auto *bytes = static_cast<const char *>(sqlite3_value_blob(value));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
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
        throw RoutineError { "ORA-00938: not enough arguments for function" };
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

template <std::string (*Convert)(std::string_view)>
void letterCaseFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (isNumeric(argv[0]))
        resultText(context, Convert(oracleNumberText(*numberOf(argv[0]))));
    else if (sqlite3_value_type(argv[0]) == SQLITE_TEXT)
        resultText(context, Convert(textOf(argv[0])));
    else
        sqlite3_result_value(context, argv[0]);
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

    Lookup &bind(const std::string &text)
    {
        check(sqlite3_bind_text(
            m_statement, ++m_bound, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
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
    std::string text(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }

private:
    void check(int status)
    {
        if (status != SQLITE_OK)
            fail();
    }
    [[noreturn]] void fail() { throw RoutineError { sqlite3_errmsg(m_db) }; }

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
    return lookup.next() && passwordMatches(lookup.text(0), lookup.text(1), textOf(password));
}

void logonFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (!credentialsMatch(
            context, "SELECT SALT, SENHA_HASH FROM ORA_USUARIO WHERE USUARIO = ?", argv[0], argv[1]))
        throw RoutineError { "ORA-01017: invalid username/password; logon denied" };
    sessionOf(context).user = oracleName(textOf(argv[0]));
    sqlite3_result_null(context);
}

bool roleExists(sqlite3_context *context, const std::string &role)
{
    Lookup lookup(context, "SELECT 1 FROM ORA_ROLE WHERE ROLE = ?");
    lookup.bind(role);
    return lookup.next();
}

void setRoleFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const std::string role = oracleName(textOf(argv[0]));
    if (!roleExists(context, role))
        throw RoutineError { "ORA-01919: role '" + role + "' does not exist" };
    if (!credentialsMatch(context, "SELECT SALT, SENHA_HASH FROM ORA_ROLE WHERE ROLE = ?", argv[0], argv[1]))
        throw RoutineError { "ORA-01979: missing or invalid password for role '" + role + "'" };
    sqlite3_result_null(context);
}

void userFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const std::optional<std::string> &user = sessionOf(context).user;
    if (user)
        resultText(context, *user);
    else
        sqlite3_result_null(context);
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
    const std::optional<std::string> &user = sessionOf(context).user;
    bool allowed = false;
    if (user && sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        Lookup lookup(context, "SELECT 1 FROM ORA_PERMISSAO WHERE USUARIO = ? AND CODIGO_EMPRESA = ?");
        lookup.bind(*user).bind(argv[0]);
        allowed = lookup.next();
    }
    sqlite3_result_int(context, allowed ? 1 : 0);
}

// The server clock: the fixed instant when one is set, otherwise the machine's local time shifted by
// the configured seconds (none without a setting), in the one date form of the embedded database.
void sysdateFunction(sqlite3_context *context, int, sqlite3_value **)
{
    Lookup lookup(context,
        "SELECT COALESCE(RELOGIO.INSTANTE_FIXO, strftime('%Y-%m-%d %H:%M:%S', 'now',"
        " COALESCE(RELOGIO.DESLOCAMENTO_SEGUNDOS, 0) || ' seconds', 'localtime'))"
        " FROM (SELECT 1) LEFT JOIN ORA_RELOGIO RELOGIO");
    lookup.next();
    resultText(context, lookup.text(0));
}

using Routine = void (*)(sqlite3_context *, int, sqlite3_value **);

// Errors must not cross SQLite's C frames: every routine reports through its context.
template <Routine Body> void guarded(sqlite3_context *context, int argc, sqlite3_value **argv) noexcept
{
    try {
        Body(context, argc, argv);
    } catch (const RoutineError &error) {
        sqlite3_result_error(context, error.text.data(), static_cast<int>(error.text.size()));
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
    { "UPPER", 1, true, &guarded<letterCaseFunction<oracleUpper>> },
    { "LOWER", 1, true, &guarded<letterCaseFunction<oracleLower>> },
    { "ORA_USER", 0, false, &guarded<userFunction> },
    { "ORA_SYSDATE", 0, false, &guarded<sysdateFunction> },
    { "ORA_LOGON", 2, false, &guarded<logonFunction> },
    { "ORA_SET_ROLE", 2, false, &guarded<setRoleFunction> },
    { "VORTA__SET_NLS_PARAMETERS", 0, false, &guarded<setNlsParametersFunction> },
    { "VORTA__PKG_VORTA__SET_EMPRESA", 1, false, &guarded<setCompanyFunction> },
    { "VORTA__PKG_VORTA__GET_EMPRESA", 0, false, &guarded<getCompanyFunction> },
    { "VORTA__PERMISSAO_EMPRESA", 1, false, &guarded<companyPermissionFunction> },
};

void registerRoutine(sqlite3 *db, const RoutineDefinition &definition, const SessionHandle &session)
{
    const int flags = SQLITE_UTF8 | (definition.deterministic ? SQLITE_DETERMINISTIC : 0);
    // Each registration owns one reference, so the session lives until the last routine goes.
    const int status = sqlite3_create_function_v2(db, definition.name, definition.argumentCount, flags,
        new SessionHandle(session), definition.routine, nullptr, nullptr, &releaseSession);
    if (status != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace

void installServerRoutines(sqlite3 *db)
{
    const SessionHandle session = std::make_shared<Session>();
    for (const RoutineDefinition &definition : kRoutines)
        registerRoutine(db, definition, session);
    if (sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace agregar::erp

#ifdef AGREGAR_SQLITE_EXTENSION
// SQLite derives this entry point from the library's file name, libagregar_routines.so.
extern "C" __attribute__((visibility("default"))) int sqlite3_agregarroutines_init(
    sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    try {
        agregar::erp::installServerRoutines(db);
        return SQLITE_OK;
    } catch (const std::exception &error) {
        *errorMessage = sqlite3_mprintf("%s", error.what());
    } catch (...) {
        *errorMessage = sqlite3_mprintf("%s", "the ERP routines could not be registered");
    }
    return SQLITE_ERROR;
}
#endif
