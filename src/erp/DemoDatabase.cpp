/*
 * Builds a demonstration SQLite database: checks the target path, creates the schema, fills it
 * inside one transaction and returns a summary of companies and months. DemoWriter writes the
 * registers before the invoices, because sales and purchases pick customers, suppliers and
 * products from lists that the register steps fill. The writer's random choices all come from one
 * seeded generator, so adding, removing or reordering a draw shifts the ones after it. A failure
 * after the target check removes the file. Linking the products to AGREGAR codes is a separate
 * step that needs VORTA_VEN__PRODUTO_AGREGAR to hold those codes.
 */
#include "erp/DemoDatabase.h"

#include "base/AgregarError.h"
#include "base/CheckDigits.h"
#include "base/Log.h"
#include "erp/ErpSchema.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace agregar::erp {

namespace {

// Months are counted from 0 at DemoOptions::firstMonth; the last index is the busiest month of one
// company and the complete month of the purchases.
constexpr int kMonths = 3;
// The benchmark's month: the first company's latest month carries most of the volume, as a
// meat packer's own month does.
constexpr int kBusiestCompany = 1;
// Invoices in a month: per scale step in the busiest month; in the others, from their scale-1
// count to their benchmark count.
struct MonthlyVolume
{
    // Multiplied by the scale itself, not grown along the line as the two counts below are.
    int busiestPerScale;
    int quietAtScaleOne;
    int quietAtBenchmark;
};
// At scale 1 the busiest month has 100 sales invoices and the others 25; at scale 1000 it has
// 100000 and the others 5000.
constexpr MonthlyVolume kSalesInvoices { 100, 25, 5000 };
constexpr MonthlyVolume kPurchases { 20, 8, 1000 };
// An upper limit for the draw only; salesItems lowers it when the catalogue has fewer products.
constexpr int kMaxItemsPerSale = 20;
// Does not count the bull that a showcase purchase adds, so that purchase can reach ten items.
constexpr int kMaxItemsPerPurchase = 9;
// Registers grow from their scale-1 size to their benchmark size along a straight line, so that
// scale 1 still shows every case with a handful of rows.
constexpr int kBenchmarkScale = 1000;
// Products of one line share the last three digits of their code: 103, 1103, 2103...
constexpr int kVariantStride = 1000;

const QString kRole = QStringLiteral("VORTA_USER");
const QString kAuditorUser = QStringLiteral("auditor");
const QString kAuditorPassword = QStringLiteral("auditor");

// One issuing company together with the cases it shows: with or without logo, open or closed to
// each account, with or without cattle purchases.
struct CompanyProfile
{
    int code;
    const char *name;
    const char *tradeName;
    const char *cnpjBase; // twelve digits; the check digits are computed
    const char *stateRegistration;
    const char *city;
    const char *state;
    bool hasLogo;
    bool demoUserAllowed;
    bool auditorAllowed;
    bool buysCattle;
    // Also the month in which the company sells discontinued lines and may buy bulls, so moving it
    // moves those cases too.
    int firstMonth; // index of the first month with invoices
};

// The demo user may enter companies 1, 2 and 3 and the auditor 1 and 12, so each account meets
// both allowed and refused companies. Company 2 starts one month later than the others.
const CompanyProfile kCompanies[] = {
    { 1, "Frigorífico Pampa Gaúcho Ltda", "Pampa Gaúcho", "874512360001", "096/0012346", "Ijuí", "RS", true,
        true, true, true, 0 },
    { 2, "Frigorífico Serra Azul S.A.", "Serra Azul", "903217450001", "091/0054320", "Passo Fundo", "RS",
        false, true, false, true, 1 },
    { 3, "Charqueada São Gabriel Ltda", "Charqueada São Gabriel", "615840270001", "106/0011228",
        "São Gabriel", "RS", false, true, false, false, 0 },
    { 12, "Comércio de Carnes Paulista Ltda", "Carnes Paulista", "452198630001", "110.042.490.114",
        "São Paulo", "SP", false, false, true, false, 0 },
};

// A product line: one product at scale 1, one product per scale step beyond. The AGREGAR codes
// are those of the sample state file (data/produtos_agregar_exemplo.csv).
struct ProductLine
{
    // Must be unique and below kVariantStride, because linkDemoProducts finds the line again from
    // the remainder: 2103 % 1000 = 103.
    int code;
    const char *description;
    int agregarCode; // 0: a discontinued line, sold only in each company's first month, never linked
    // Both prices are zero on raw-material lines, which are not offered for sale.
    double minPrice; // R$ per kg
    double maxPrice;
    int materialCode; // a sales product standing for a received raw material; 0 for the others
};

// Product keys are handed out in this order, so a line inserted in the middle renumbers the
// products after it and changes what the sales draw.
const ProductLine kProductLines[] = {
    { 101, "TRASEIRO BOVINO COM OSSO", 202, 18.0, 24.0, 0 },
    { 102, "DIANTEIRO BOVINO COM OSSO", 201, 14.0, 19.0, 0 },
    { 103, "PICANHA BOVINA RESFRIADA", 204, 55.0, 75.0, 0 },
    { 104, "ALCATRA BOVINA RESFRIADA", 204, 38.0, 48.0, 0 },
    { 105, "CONTRAFILÉ BOVINO RESFRIADO", 204, 36.0, 46.0, 0 },
    { 106, "PALETA BOVINA SEM OSSO", 203, 26.0, 32.0, 0 },
    { 107, "ACÉM BOVINO SEM OSSO", 203, 22.0, 28.0, 0 },
    { 108, "COSTELA BOVINA JANELA", 201, 16.0, 22.0, 0 },
    { 109, "PONTA DE AGULHA BOVINA", 205, 15.0, 20.0, 0 },
    { 110, "CARNE MOÍDA BOVINA CONGELADA", 206, 19.0, 25.0, 0 },
    { 111, "FÍGADO BOVINO CONGELADO", 210, 9.0, 13.0, 0 },
    { 112, "CORAÇÃO BOVINO CONGELADO", 211, 10.0, 14.0, 0 },
    { 113, "LÍNGUA BOVINA CONGELADA", 212, 24.0, 30.0, 0 },
    { 114, "RABO BOVINO CONGELADO", 213, 22.0, 28.0, 0 },
    { 115, "MOCOTÓ BOVINO", 214, 8.0, 11.0, 0 },
    { 116, "BUCHO BOVINO BRANQUEADO", 215, 12.0, 16.0, 0 },
    { 117, "COURO BOVINO SALGADO", 221, 3.0, 5.0, 0 },
    { 118, "SEBO BOVINO INDUSTRIAL", 220, 2.0, 4.0, 0 },
    { 119, "CHARQUE BOVINO TRADICIONAL", 0, 32.0, 40.0, 0 },
    { 120, "OSSO BOVINO PARA FARINHA", 0, 0.5, 1.2, 0 },
    { 901, "BOI GORDO EM PÉ", 1, 0, 0, 501 },
    { 902, "VACA GORDA EM PÉ", 2, 0, 0, 502 },
    { 903, "NOVILHO PRECOCE EM PÉ", 1, 0, 0, 503 },
};

// A kind of cattle with the material it is received as and the ranges from which purchases draw
// weight and price.
struct CattleSpecies
{
    // Must equal the position in kSpecies plus one, since the bull is reached by its id minus one.
    int id;
    const char *description;
    const char *sex;
    int materialCode;
    const char *materialName;
    double minWeight; // live kg per head
    double maxWeight;
    double minPrice; // R$ per kg
    double maxPrice;
};

// No sales product points to the bull's receiving material, and bulls are bought only in each
// company's first month: there the raw-material check has something to find.
constexpr int kBullSpecies = 4;
// The bull has to stay last: purchasedSpecies draws an index from 0 to kBullSpecies - 1, so a
// species placed after it would not be drawn.
const CattleSpecies kSpecies[] = {
    { 1, "BOI", "M", 501, "BOI GORDO - RECEBIMENTO", 450, 560, 10.5, 12.9 },
    { 2, "VACA", "F", 502, "VACA GORDA - RECEBIMENTO", 380, 480, 9.8, 11.9 },
    { 3, "NOVILHO", "M", 503, "NOVILHO PRECOCE - RECEBIMENTO", 400, 500, 10.9, 13.2 },
    { kBullSpecies, "TOURO", "M", 504, "TOURO - RECEBIMENTO", 600, 800, 8.9, 10.5 },
};

// Materials that neither a species nor a product line points to; they fill out the material
// register.
struct OtherMaterial
{
    int code;
    const char *name;
    const char *unit;
};

const OtherMaterial kOtherMaterials[] = {
    { 601, "SAL GROSSO", "KG" },
    { 602, "EMBALAGEM A VÁCUO", "UN" },
    { 603, "CAIXA DE PAPELÃO ONDULADO", "UN" },
};

// How a party's state registration is written. None leaves it null and also tells writeCustomers
// that the party is abroad.
enum class RegistrationStyle { Slash, Digits, DotsSc, DotsSp, DigitsPr, Exempt, ExemptBlanks, None };

struct PartyPattern
{
    // Chooses a CPF instead of a CNPJ and, for a customer in RS, the 17 percent rate.
    bool person;
    const char *state; // "EX": abroad
    RegistrationStyle registration;
};

// Customers and suppliers cycle through these, so every case is present at every scale.
const PartyPattern kCustomerPatterns[] = {
    { false, "RS", RegistrationStyle::Slash },
    { true, "RS", RegistrationStyle::Exempt },
    { false, "RS", RegistrationStyle::Digits },
    { false, "SC", RegistrationStyle::DotsSc },
    { true, "RS", RegistrationStyle::ExemptBlanks },
    { false, "SP", RegistrationStyle::DotsSp },
    { false, "RS", RegistrationStyle::Slash },
    { false, "EX", RegistrationStyle::None },
    { false, "RS", RegistrationStyle::Digits },
    { true, "RS", RegistrationStyle::Exempt },
    { false, "PR", RegistrationStyle::DigitsPr },
    { true, "EX", RegistrationStyle::None },
};
// Six patterns for the six suppliers of scale 1, so each occurs once there. The first must stay a
// person in RS to agree with the customer it shares its identity with.
const PartyPattern kSupplierPatterns[] = {
    { true, "RS", RegistrationStyle::Slash },
    { true, "RS", RegistrationStyle::Slash },
    { false, "RS", RegistrationStyle::Digits },
    { true, "RS", RegistrationStyle::Slash },
    { true, "RS", RegistrationStyle::Digits },
    { false, "RS", RegistrationStyle::Slash },
};
// This supplier is the same person as this customer: someone who sells cattle and buys meat.
constexpr int kSharedSupplier = 0;
// Both values are positions in the pattern tables, counted from 0; the stored codes are one
// higher, supplier 1 and customer 2.
constexpr int kSharedCustomer = 1;

// The length of a list enters the draw, so adding or removing an entry here or in the lists below
// changes the names produced by a given seed.
const QStringList kFirstNames = {
    QStringLiteral("João"),
    QStringLiteral("Maria"),
    QStringLiteral("José"),
    QStringLiteral("Ana"),
    QStringLiteral("Antônio"),
    QStringLiteral("Luíza"),
    QStringLiteral("Sérgio"),
    QStringLiteral("Conceição"),
    QStringLiteral("Vinícius"),
    QStringLiteral("Lúcia"),
    QStringLiteral("Otávio"),
    QStringLiteral("Inês"),
};
const QStringList kSurnames = {
    QStringLiteral("da Silva"),
    QStringLiteral("Gonçalves"),
    QStringLiteral("Araújo"),
    QStringLiteral("Simões"),
    QStringLiteral("Brandão"),
    QStringLiteral("Müller"),
    QStringLiteral("Schäfer"),
    QStringLiteral("Lemos Peçanha"),
    QStringLiteral("Fagundes"),
    QStringLiteral("Assunção"),
};
// Trade names join one entry of this list with one of kBusinessNames, as in "Açougue Boa Vista";
// the full name adds a suffix such as "Ltda".
const QStringList kBusinessKinds = {
    QStringLiteral("Supermercado"),
    QStringLiteral("Açougue"),
    QStringLiteral("Casa de Carnes"),
    QStringLiteral("Churrascaria"),
    QStringLiteral("Mercado"),
    QStringLiteral("Distribuidora de Alimentos"),
};
const QStringList kBusinessNames = {
    QStringLiteral("São João"),
    QStringLiteral("Gaúcho"),
    QStringLiteral("Boa Vista"),
    QStringLiteral("Três Irmãos"),
    QStringLiteral("Santa Luzia"),
    QStringLiteral("Pôr do Sol"),
    QStringLiteral("Bom Jesus"),
    QStringLiteral("Coxilha"),
};
// Used for business customers and also to end the "Agropecuária" names of suppliers.
const QStringList kCompanySuffixes = {
    QStringLiteral("Ltda"),
    QStringLiteral("S.A."),
    QStringLiteral("ME"),
    QStringLiteral("EIRELI"),
};
const QStringList kForeignNames = {
    QStringLiteral("Carnicería El Gaucho S.A."),
    QStringLiteral("Frigorífico del Plata S.R.L."),
    QStringLiteral("Importadora Rioplatense S.A."),
    QStringLiteral("Distribuidora Oriental S.A."),
};

// Gives the cities to draw from. A state without a branch falls through to the RS list, so a new
// state in the patterns needs its own branch here.
QStringList citiesOf(const QString &state)
{
    if (state == QLatin1String("SC"))
        return { QStringLiteral("Florianópolis"), QStringLiteral("Chapecó"), QStringLiteral("Joinville") };
    if (state == QLatin1String("SP"))
        return { QStringLiteral("São Paulo"), QStringLiteral("Campinas"), QStringLiteral("Ribeirão Preto") };
    if (state == QLatin1String("PR"))
        return { QStringLiteral("Curitiba"), QStringLiteral("Londrina"), QStringLiteral("Maringá") };
    if (state == QLatin1String("EX"))
        return { QStringLiteral("Montevidéu"), QStringLiteral("Buenos Aires"), QStringLiteral("Assunção") };
    return { QStringLiteral("Porto Alegre"), QStringLiteral("Ijuí"), QStringLiteral("Santa Maria"),
        QStringLiteral("Passo Fundo"), QStringLiteral("Santo Ângelo"), QStringLiteral("Tupanciretã"),
        QStringLiteral("Dom Pedrito"), QStringLiteral("Júlio de Castilhos"), QStringLiteral("Alegrete"),
        QStringLiteral("Bagé") };
}

// SplitMix64: small, and the same sequence on every platform and library.
class Random
{
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    {
    }
    // The state moves on by a fixed odd step and the result is mixed from a copy of it. The
    // arithmetic relies on unsigned 64-bit wrap-around, and a seed of 0 works like any other.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: between(1, 6) adds a remainder of 0 to 5 to 1. The range must not be
    // empty, since high = low - 1 would divide by zero. One draw is used even when both ends are
    // equal.
    int between(int low, int high) { return low + static_cast<int>(next() % quint64(high - low + 1)); }
    // True for rolls from 1 up to percent, so chance(15) holds for 15 of the 100 rolls. It uses
    // one draw whatever the answer.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Draws a whole number of cents, so the amount has at most two decimals: cents(18.0, 24.0)
    // draws from 1800 to 2400, and 2137 becomes 21.37.
    double cents(double low, double high)
    {
        return between(static_cast<int>(std::lround(low * 100)), static_cast<int>(std::lround(high * 100)))
            / 100.0;
    }
    // Returned as text because leading zeros count; uses one draw per digit.
    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + between(0, 9));
        return text;
    }
    // The list must not be empty, because its size becomes the divisor in between(). The result is
    // a reference into the list and lasts only as long as the list does.
    template <typename List> const auto &pick(const List &list)
    {
        return list.at(between(0, static_cast<int>(list.size()) - 1));
    }

private:
    quint64 m_state;
};

// Scale 1 gives atScaleOne, the benchmark scale gives atBenchmark, and the scales between lie on
// the line through both.
int growLinearly(int scale, int atScaleOne, int atBenchmark)
{
    // With counts of 25 and 5000, scale 10 adds 4975 * 9 / 999, which rounds from 44.8 to 45, and
    // gives 70. The product is taken in double so that large counts cannot overflow an int. Scales
    // above the benchmark go on along the same line.
    return atScaleOne
        + static_cast<int>(
            std::lround(double(atBenchmark - atScaleOne) * (scale - 1) / (kBenchmarkScale - 1)));
}

// Halves round away from zero. Amounts are rounded at each step so that stored columns agree when
// they are multiplied or added again.
double roundCents(double value)
{
    return std::round(value * 100) / 100;
}

// Expects the twelve base digits without punctuation.
QString cnpj(const QString &base)
{
    return checkdigits::withCheckDigits(base, 2, checkdigits::kCnpjMaxWeight);
}

// Expects the nine base digits without punctuation.
QString cpf(const QString &base)
{
    return checkdigits::withCheckDigits(base, 2, checkdigits::kCpfMaxWeight);
}

// An RS registration: nine digits and their check digit.
// Ten digits are drawn, the last one replaced, so the draws that follow stay the same.
QString rsRegistration(Random &random)
{
    return checkdigits::withCheckDigits(random.digits(10).left(9), 1, checkdigits::kRsRegistrationMaxWeight);
}

// The styles use different numbers of draws: ten for Slash, Digits and DigitsPr, nine for DotsSc,
// twelve for DotsSp and none for the rest. Changing the style of one pattern therefore shifts the
// rows that follow.
QVariant stateRegistration(RegistrationStyle style, Random &random)
{
    switch (style) {
    case RegistrationStyle::Slash:
        // The slash goes after the third digit, as in the 096/0012346 of the first company.
        return rsRegistration(random).insert(3, QLatin1Char('/'));
    case RegistrationStyle::Digits:
        return rsRegistration(random);
    case RegistrationStyle::DotsSc:
        // The braced list fixes the order in which the groups are drawn; the result reads like
        // 123.456.789.
        return QStringList { random.digits(3), random.digits(3), random.digits(3) }.join(QLatin1Char('.'));
    case RegistrationStyle::DotsSp:
        return QStringList { random.digits(3), random.digits(3), random.digits(3), random.digits(3) }.join(
            QLatin1Char('.'));
    case RegistrationStyle::DigitsPr:
        // Kept as its ten digits: the export keeps a hyphen, and the state reads only digits.
        return random.digits(8) + random.digits(2);
    case RegistrationStyle::Exempt:
        return QStringLiteral("ISENTO");
    case RegistrationStyle::ExemptBlanks:
        // The blanks are part of the stored value, so a reader that compares it with ISENTO has to
        // trim it first.
        return QStringLiteral(" ISENTO ");
    case RegistrationStyle::None:
        break;
    }
    // An invalid QVariant is bound as NULL, which is how a party abroad is stored.
    return QVariant();
}

// A small Windows bitmap, as the host stores company logos.
QByteArray demoLogo()
{
    QImage image(96, 48, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool border = x < 3 || y < 3 || x >= image.width() - 3 || y >= image.height() - 3;
            // Rows 18 to 29 form a white stripe that, with the three-pixel white border, shows on
            // the dark red ground whether the image was read upright and in the right colours.
            const bool band = y >= 18 && y < 30;
            image.setPixelColor(x, y, border || band ? QColor(255, 255, 255) : QColor(140, 20, 30));
        }
    }
    // The image is encoded in memory, since the column takes the bytes of the bitmap and no file
    // is needed.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data();
}

// Reads the error kept in the query, so it has to be called before that query runs anything else.
[[noreturn]] void throwQueryError(const QSqlQuery &query)
{
    throw DatabaseError(query.lastError().text());
}

// One prepared INSERT, run once per row.
class Insert
{
public:
    // The table and column names are placed in the SQL text, while the values go through
    // placeholders. The statement is prepared here, so the table must exist before the object is
    // built.
    Insert(QSqlDatabase &db, const char *table, const char *columns)
        : m_query(db)
    {
        const QString columnList = QString::fromLatin1(columns);
        QStringList placeholders;
        // One placeholder more than there are commas: "CODIGO_MATERIAL, NOME, UNIDADE" has two
        // commas and gets three. A column list must therefore have no comma other than the
        // separators.
        for (qsizetype i = 0; i <= columnList.count(QLatin1Char(',')); ++i)
            placeholders << QStringLiteral("?");
        if (!m_query.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(QLatin1String(table), columnList, placeholders.join(QStringLiteral(", ")))))
            throwQueryError(m_query);
    }
    // The values must follow the order of the column list given to the constructor, one for each
    // column.
    void operator()(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            throwQueryError(m_query);
    }

private:
    QSqlQuery m_query;
};

// What the sales need to know of a customer, kept in memory so that the register is not read back
// for each invoice.
struct Party
{
    int code;
    bool person;
    // Decides the operation nature and the ICMS rate of the items sold to this customer.
    QString state;
};

struct SalesProduct
{
    int key; // SEQUENCIAL_PRODUTO
    // Points into kProductLines, which lasts as long as the program.
    const ProductLine *line;
};

// One invoice line worked out in full before anything is stored, because each stored row also
// carries the total of the whole invoice.
struct SalesItem
{
    // Points into the writer's product list, and its address serves to recognise a repeated
    // product, so that list must not change while items exist.
    const SalesProduct *product;
    double units;
    double weight;
    double price;
    double value;
    // In percent: 12 means 12 percent.
    double rate;
    double icms;
    double icmsSt;
    QString nature;
};

// The order of the tests decides: a return is settled first, then a customer abroad, then a bonus.
// A bonus item sold abroad therefore has 7101 like an ordinary one.
QString salesNature(const QString &state, bool isReturn, bool isBonus)
{
    const bool inState = state == QLatin1String("RS");
    if (isReturn)
        return inState ? QStringLiteral("1202") : QStringLiteral("2202");
    if (state == QLatin1String("EX"))
        return QStringLiteral("7101");
    if (isBonus)
        return inState ? QStringLiteral("5910") : QStringLiteral("6910");
    return inState ? QStringLiteral("5101") : QStringLiteral("6101");
}

// An invoice's situation from a roll of 1 to 100: cancelled, denied or normal.
QString invoiceSituation(int roll, int cancelledPercent, int deniedPercent)
{
    // With limits of 4 and 3, rolls 1 to 4 are cancelled, 5 to 7 denied and 8 to 100 normal. A
    // caller that needs a normal invoice passes 100.
    if (roll <= cancelledPercent)
        return QStringLiteral("C");
    if (roll <= cancelledPercent + deniedPercent)
        return QStringLiteral("D");
    return QStringLiteral("N");
}

// The rate in percent: 0 abroad, 12 for other states and for RS businesses, 17 for persons in RS.
double icmsRate(const Party &customer)
{
    if (customer.state == QLatin1String("EX"))
        return 0;
    if (customer.state != QLatin1String("RS"))
        return 12;
    return customer.person ? 17 : 12;
}

// Writes the demo's rows through one connection. It counts the ids itself, so that a child row can
// name its parent before the parent is stored, and it remembers the registers that later steps
// pick from.
class DemoWriter
{
public:
    DemoWriter(QSqlDatabase &db, const DemoOptions &options)
        : m_db(db)
        , m_options(options)
        , m_random(options.seed)
        , m_company(db, "VORTA_FIS__EMPRESA",
              "CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, CIDADE, UF,"
              " UTILIZA_PROXY, PROXY, PORTA_INTERNET, USUARIO_SINTEGRA, SENHA_SINTEGRA, HOST, LOGOTIPO")
        , m_parameters(db, "VORTA_VEN__PARAMETROS",
              "CODIGO_EMPRESA, FRETE_PADRAO, TIPO_NOME_CLIENTE, EXPEDICAO_MANUAL_SIMPLIFICADA")
        , m_customer(db, "VORTA_FIN__CLIENTE",
              "CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, CIDADE, UF")
        , m_supplier(db, "VORTA_MAT__FORNECEDOR",
              "CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, INSCRICAO_ESTADUAL, CIDADE, UF")
        , m_material(db, "VORTA_MAT__MATERIAL", "CODIGO_MATERIAL, NOME, UNIDADE")
        , m_species(
              db, "VORTA_PEC__ESPECIE_GADO", "ID_ESPECIE_GADO, DESCRICAO, SEXO, CODIGO_MATERIAL_RECEBIMENTO")
        , m_product(
              db, "VORTA_VEN__PRODUTO", "SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL")
        , m_salesItem(db, "VORTA_VEN__V_RELACAO_FATURAMENTO",
              "ID_ITEM_NOTA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, DATA_FATURAMENTO, CODIGO_CLIENTE,"
              " SITUACAO, OPERACAO_CATEGORIA, CODIGO_NATUREZA_OPERACAO, VALOR_TOTAL_CONTABIL,"
              " VALOR_TOTAL_DEVOLVIDO, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, QUANTIDADE_PESO,"
              " QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO, VALOR_UNITARIO_ITEM, VALOR_ICMS, ICMS_ST,"
              " ALIQUOTA_ICMS_NFE")
        , m_order(db, "VORTA_PEC__ORDEM_COMPRA_GADO",
              "ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_COMPRA, PESO_MORTO, TIPO_ABATE,"
              " DATA_ABATE")
        , m_entry(db, "VORTA_MAT__NOTA_ENTRADA",
              "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, DATA_EMISSAO, CODIGO_FORNECEDOR,"
              " VALOR_TOTAL, SITUACAO")
        , m_entryItem(db, "VORTA_PEC__ITEM_ESPECIE_NOTA",
              "ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, ID_ESPECIE_GADO, QUANTIDADE_CABECAS,"
              " QUANTIDADE, VALOR_UNITARIO, CODIGO_NATUREZA_OPERACAO, ALIQUOTA_ICMS")
        , m_settlement(db, "VORTA_PEC__ACERTO",
              "ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA, ID_ORDEM_COMPRA_GADO, DATA_ACERTO, CANCELADO")
        , m_reception(db, "VORTA_PEC__RECEBIMENTO_GADO",
              "ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, DATA_RECEBIMENTO")
        , m_receptionItem(db, "VORTA_PEC__ITEM_RECEBIMENTO_GADO",
              "ID_ITEM_RECEBIMENTO_GADO, ID_RECEBIMENTO_GADO, ID_ESPECIE_GADO, QUANTIDADE_CABECAS")
        , m_lot(db, "VORTA_PEC__LOTE_ABATE_CURRAL",
              "ID_LOTE_ABATE_CURRAL, ID_ITEM_RECEBIMENTO_GADO, NUMERO_CURRAL, DATA_ABATE")
        , m_gta(db, "VORTA_PEC__GTA", "ID_GTA, ID_RECEBIMENTO_GADO, NUMERO_GTA, DATA_EMISSAO")
        , m_producerInvoice(db, "VORTA_PEC__NOTA_FISCAL_PRODUTOR",
              "ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO, NUMERO_NOTA_FISCAL_PRODUTOR, DATA_EMISSAO")
    {
    }

    // The order of the steps is part of the result, since they share one generator. Customers must
    // come before suppliers, one of whom copies a customer's identity, and products before sales.
    void write()
    {
        writeCompanies();
        writeAccounts();
        writeCustomers();
        writeSuppliers();
        writeMaterialsAndSpecies();
        writeProducts();
        for (const CompanyProfile &company : kCompanies) {
            writeSales(company);
            if (company.buysCattle)
                writePurchases(company);
        }
    }

private:
    // Expects firstMonth to be the first day of a month: from a 15th, the days added by dayIn
    // would run over into the next month.
    QDate monthStart(int month) const { return m_options.firstMonth.addMonths(month); }

    int monthlyCount(const MonthlyVolume &volume, const CompanyProfile &company, int month) const
    {
        // At scale 10 the sales of company 1 come to 100 * 10 = 1000 invoices in the last month
        // and to 70 in each month before it.
        if (company.code == kBusiestCompany && month == kMonths - 1)
            return volume.busiestPerScale * m_options.scale;
        return growLinearly(m_options.scale, volume.quietAtScaleOne, volume.quietAtBenchmark);
    }

    QDate dayIn(int month)
    {
        const QDate start = monthStart(month);
        // Adds 0 to daysInMonth - 1 days, so a month of 30 days ends on the 30th.
        return start.addDays(m_random.between(0, start.daysInMonth() - 1));
    }

    void writeCompanies()
    {
        for (const CompanyProfile &company : kCompanies) {
            // The profile names hold accented letters and are read as UTF-8; fromLatin1 would
            // garble them and serves only the plain ASCII fields.
            const QString name = QString::fromUtf8(company.name);
            // The five empty values are the proxy, its port, the SINTEGRA user and password and
            // the host, left NULL beside the N that says no proxy is used.
            m_company({ company.code, name, QString::fromUtf8(company.tradeName),
                cnpj(QString::fromLatin1(company.cnpjBase)), QString::fromLatin1(company.stateRegistration),
                QString::fromUtf8(company.city), QString::fromLatin1(company.state), QStringLiteral("N"),
                QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                company.hasLogo ? QVariant(demoLogo()) : QVariant() });
            // One company leaves the optional flag empty, as older ERP installations do.
            m_parameters({ company.code, m_random.between(0, 2),
                company.code % 2 ? QStringLiteral("R") : QStringLiteral("F"),
                company.code == 3 ? QVariant() : QVariant(company.code % 2) });
        }
    }

    // Makes both users before granting them companies. Company 12 is left out for the demo user,
    // and companies 2 and 3 for the auditor, as the profiles say.
    void writeAccounts()
    {
        createUser(m_db, m_options.user, m_options.password);
        createUser(m_db, kAuditorUser, kAuditorPassword);
        setRolePassword(m_db, kRole, m_options.rolePassword);
        for (const CompanyProfile &company : kCompanies) {
            if (company.demoUserAllowed)
                grantCompany(m_db, m_options.user, company.code);
            if (company.auditorAllowed)
                grantCompany(m_db, kAuditorUser, company.code);
        }
    }

    // Braced lists evaluate in order, so the draws do not depend on the compiler.
    QString joinedDraws(const QStringList &first, const QStringList &second)
    {
        return QStringList { m_random.pick(first), m_random.pick(second) }.join(QLatin1Char(' '));
    }

    QString personName() { return joinedDraws(kFirstNames, kSurnames); }

    // A person gets a CPF built on nine random digits. A business gets a CNPJ built on eight,
    // followed by 0001, the number of a head office.
    QString document(bool person)
    {
        return person ? cpf(m_random.digits(9)) : cnpj(m_random.digits(8) + QStringLiteral("0001"));
    }

    void writeCustomers()
    {
        // Twelve customers at scale 1 match the twelve patterns; a smaller number would leave out
        // some of the cases.
        const int count = growLinearly(m_options.scale, 12, 5000);
        for (int index = 0; index < count; ++index) {
            // The cycle starts again after the last pattern, so indexes 0 and 12 share one.
            const PartyPattern &pattern = kCustomerPatterns[index % std::size(kCustomerPatterns)];
            const QString state = QString::fromLatin1(pattern.state);
            const bool abroad = pattern.registration == RegistrationStyle::None;
            QString name;
            QString tradeName;
            if (abroad) {
                // Persons abroad take a name from this list too; the person flag is still kept for
                // them in m_customers.
                name = tradeName = m_random.pick(kForeignNames);
            } else if (pattern.person) {
                name = tradeName = personName();
            } else {
                tradeName = joinedDraws(kBusinessKinds, kBusinessNames);
                name = tradeName + QLatin1Char(' ') + m_random.pick(kCompanySuffixes);
            }
            const int code = index + 1;
            // The variable being declared hides the method of the same name, hence this->. A
            // customer abroad gets no document and uses no draws for one.
            const QVariant document = abroad ? QVariant() : QVariant(this->document(pattern.person));
            // The city is copied while the temporary list still exists; a reference kept here
            // would outlive it.
            const QString city = m_random.pick(citiesOf(state));
            m_customer({ code, name, tradeName, document, stateRegistration(pattern.registration, m_random),
                city, state });
            m_customers.append({ code, pattern.person, state });
            // Index 1 exists at any accepted scale, so writeSuppliers finds this filled in.
            if (index == kSharedCustomer)
                m_sharedParty = { name, document.toString(), city };
        }
    }

    void writeSuppliers()
    {
        // Starts from six, the number of supplier patterns, for the same reason as the customers'
        // twelve.
        const int count = growLinearly(m_options.scale, 6, 1500);
        for (int index = 0; index < count; ++index) {
            const PartyPattern &pattern = kSupplierPatterns[index % std::size(kSupplierPatterns)];
            const QString state = QString::fromLatin1(pattern.state);
            QString name = pattern.person
                ? personName()
                : QStringLiteral("Agropecuária ") + joinedDraws(kBusinessNames, kCompanySuffixes);
            QString document = this->document(pattern.person);
            QString city = m_random.pick(citiesOf(state));
            // The values drawn above are replaced only after the draws, so sharing a party does
            // not shift those that follow. The registration is not copied: the same person is
            // exempt as a customer and registered as a supplier.
            if (index == kSharedSupplier) {
                name = m_sharedParty.name;
                document = m_sharedParty.document;
                city = m_sharedParty.city;
            }
            const int code = index + 1;
            m_supplier(
                { code, name, document, stateRegistration(pattern.registration, m_random), city, state });
            m_suppliers.append(code);
        }
    }

    // Makes no draws. The material of a species is stored before the species row that refers to
    // it.
    void writeMaterialsAndSpecies()
    {
        for (const CattleSpecies &species : kSpecies) {
            m_material(
                { species.materialCode, QString::fromUtf8(species.materialName), QStringLiteral("KG") });
            m_species({ species.id, QString::fromUtf8(species.description), QString::fromLatin1(species.sex),
                species.materialCode });
        }
        for (const OtherMaterial &material : kOtherMaterials)
            m_material(
                { material.code, QString::fromUtf8(material.name), QString::fromLatin1(material.unit) });
    }

    void writeProducts()
    {
        int key = 0;
        for (const ProductLine &line : kProductLines) {
            const bool rawMaterial = line.materialCode != 0;
            // The twenty lines for sale have one product each at scale 1 and 100 at the benchmark
            // scale; with the three raw materials that gives 23 and 2003 products.
            const int variants = rawMaterial ? 1 : growLinearly(m_options.scale, 1, 100);
            for (int variant = 0; variant < variants; ++variant) {
                QString description = QString::fromUtf8(line.description);
                if (variant > 0)
                    description += QStringLiteral(" - LINHA %1").arg(variant + 1);
                // The key is raised here and read again by the appends below, so they have to stay
                // after this call.
                m_product({ ++key, QString::number(line.code + kVariantStride * variant), description,
                    rawMaterial ? QVariant(line.materialCode) : QVariant() });
                // A raw material has a product row but is not put on sales invoices, where its
                // zero prices would give empty amounts.
                if (rawMaterial)
                    continue;
                // Takes the address of the table's own element, because the loop variable is a
                // reference; a loop by value would leave a dangling pointer.
                m_soldProducts.append({ key, &line });
                if (line.agregarCode != 0)
                    m_currentProducts.append({ key, &line });
            }
        }
    }

    void writeSales(const CompanyProfile &company)
    {
        // Raised before use, so each company starts at 100001. The same number occurs in several
        // companies and identifies an invoice only together with the company code.
        int invoiceNumber = 100000;
        for (int month = company.firstMonth; month < kMonths; ++month) {
            // Discontinued lines sell only in the company's first month, whose export stops at them.
            const QList<SalesProduct> &products
                = month == company.firstMonth ? m_soldProducts : m_currentProducts;
            // The count involves no draws, so working it out again in each pass does not disturb
            // the sequence.
            for (int i = 0; i < monthlyCount(kSalesInvoices, company, month); ++i)
                writeSalesInvoice(company.code, ++invoiceNumber, dayIn(month), products);
        }
    }

    QList<SalesItem> salesItems(const Party &customer, bool isReturn, const QList<SalesProduct> &products)
    {
        // An invoice names each product once, so a small catalogue bounds it.
        const int drawn = isReturn ? m_random.between(1, 2) : m_random.between(1, kMaxItemsPerSale);
        // At scale 1 only 18 products remain after the first month, so a draw of 20 becomes 18.
        // Without this limit the loop below would search forever for a product not yet used.
        const int count = std::min(drawn, static_cast<int>(products.size()));
        // Some sales carry a bonus item, so one invoice has two operation natures.
        const bool withBonus = !isReturn && count >= 2 && m_random.chance(15);
        QList<SalesItem> items;
        // A product already on the invoice is skipped and drawn again, so the number of draws
        // varies while the number of items does not.
        while (items.size() < count) {
            const SalesProduct &product = m_random.pick(products);
            if (std::any_of(items.cbegin(), items.cend(),
                    [&](const SalesItem &item) { return item.product == &product; }))
                continue;
            SalesItem item;
            item.product = &product;
            item.units = m_random.between(1, 40);
            // Each unit weighs between 8 and 30 kg. Ten units at 12.35 kg weigh 123.50 kg, and at
            // a price of 20.10 they are worth 2482.35.
            item.weight = roundCents(item.units * m_random.cents(8, 30));
            item.price = m_random.cents(product.line->minPrice, product.line->maxPrice);
            item.value = roundCents(item.weight * item.price);
            item.rate = icmsRate(customer);
            // Continuing that example, 12 percent of 2482.35 is 297.882, stored as 297.88.
            item.icms = roundCents(item.value * item.rate / 100);
            // The chance is drawn only for businesses in RS, since && stops before it for the
            // others; moving it to the front would change the sequence.
            const bool substitution
                = !customer.person && customer.state == QLatin1String("RS") && m_random.chance(20);
            item.icmsSt = substitution ? roundCents(item.value * 0.05) : 0.0;
            // Only the last item can be the bonus, and an invoice with a bonus has at least two
            // items, so an ordinary item stands beside it.
            item.nature = salesNature(customer.state, isReturn, withBonus && items.size() == count - 1);
            items.append(item);
        }
        return items;
    }

    // Stores one invoice as one row per item, with the invoice's own fields repeated on each.
    void writeSalesInvoice(int company, int number, const QDate &date, const QList<SalesProduct> &products)
    {
        const Party &customer = m_random.pick(m_customers);
        // About 4 in 100 invoices are cancelled and 3 denied. They keep their items and amounts,
        // so a reader has to go by the situation.
        const QString situation = invoiceSituation(m_random.between(1, 100), 4, 3);
        const bool isReturn = m_random.chance(8);
        const QList<SalesItem> items = salesItems(customer, isReturn, products);
        double total = 0;
        for (const SalesItem &item : items)
            total += item.value + item.icmsSt;
        // Removes the small binary error left by adding the amounts, so that the total has two
        // decimals as the items do.
        total = roundCents(total);
        // A return carries its quantities and total in the returned columns.
        for (const SalesItem &item : items) {
            // A return of 10 units stores 0 as the quantity sold and 10 as the quantity returned.
            // The invoice total is the same on each of its rows, so adding that column over the
            // items counts it several times.
            m_salesItem({ ++m_nextSalesItem, company, QString::number(number), toErpDate(date), customer.code,
                situation, isReturn ? QStringLiteral("D") : QStringLiteral("V"), item.nature, total,
                isReturn ? total : 0.0, item.product->key, isReturn ? 0.0 : item.units,
                isReturn ? 0.0 : item.weight, isReturn ? item.units : 0.0, isReturn ? item.weight : 0.0,
                item.price, item.icms, item.icmsSt, item.rate });
        }
    }

    void writePurchases(const CompanyProfile &company)
    {
        // Counted for each company on its own, with 2001 as the first number.
        int entryNumber = 2000;
        for (int month = company.firstMonth; month < kMonths; ++month) {
            for (int i = 0; i < monthlyCount(kPurchases, company, month); ++i) {
                const bool firstMonth = month == company.firstMonth;
                // Bulls may appear throughout the company's first month, the first purchase of
                // that month is the showcase, and the last month is the complete one. Company 2
                // also has a first month different from its last, so the two kinds stay apart.
                writePurchase(company.code, ++entryNumber, dayIn(month), firstMonth, firstMonth && i == 0,
                    month == kMonths - 1);
            }
        }
    }

    // Chooses the lots of one purchase as pointers into kSpecies; the same species may come up
    // more than once.
    QList<const CattleSpecies *> purchasedSpecies(bool bullsAllowed, bool bullsRequired)
    {
        QList<const CattleSpecies *> chosen;
        // The bull goes in first and is not counted in the draw below, so a required bull comes
        // with at least one other lot.
        if (bullsRequired)
            chosen.append(&kSpecies[kBullSpecies - 1]);
        const int count = m_random.between(1, kMaxItemsPerPurchase);
        // Repeats are refused until three lots are chosen. Outside the first month only three
        // species can be drawn, so without that limit a count above three would not be reached.
        while (chosen.size() < count + (bullsRequired ? 1 : 0)) {
            const CattleSpecies *species = &kSpecies[m_random.between(0, kBullSpecies - 1)];
            // A drawn bull is kept only one time in ten and only where bulls are allowed;
            // otherwise another species is drawn.
            if (species->id == kBullSpecies && !(bullsAllowed && m_random.chance(10)))
                continue;
            // A large purchase brings a species in several lots once every kind is on the invoice.
            if (!chosen.contains(species) || chosen.size() >= kBullSpecies - 1)
                chosen.append(species);
        }
        return chosen;
    }

    // One cattle purchase: order, entry invoice with species items and settlement, reception
    // with lots and GTAs, producer invoices. A showcase purchase is always valid and settled. In a
    // complete month, the one a clerk sends, every purchase has its slaughter date, head counts,
    // slaughter lots, GTA and producer invoices; earlier months lack some, as a busy slaughterhouse's
    // records do, and their check finds it.
    void writePurchase(
        int company, int number, const QDate &date, bool bullsAllowed, bool showcase, bool complete)
    {
        const int supplier = m_random.pick(m_suppliers);
        const int order = ++m_nextOrder;
        // The chance stands before complete, so its roll is used up in complete months too; the
        // same order is kept in the similar tests below. The slaughter falls one to three days
        // after the purchase.
        const QVariant slaughterDate = m_random.chance(90) || complete
            ? QVariant(toErpDate(date.addDays(m_random.between(1, 3))))
            : QVariant();
        // About half of the orders are marked as bought by dead weight, and 15 in 100 have
        // slaughter type E.
        m_order({ order, company, supplier, toErpDate(date), m_random.chance(50) ? 1 : 0,
            m_random.chance(85) ? QStringLiteral("N") : QStringLiteral("E"), slaughterDate });

        // The entry's id is reserved now because its items need it, although the entry itself is
        // stored after them.
        const int entry = ++m_nextEntry;
        // A showcase passes 100 and so comes out normal. Otherwise rolls 1 to 5 are cancelled and
        // 6 to 10 denied.
        const QString situation = invoiceSituation(showcase ? 100 : m_random.between(1, 100), 5, 5);
        const int reception = ++m_nextReception;
        m_reception({ reception, order, toErpDate(date) });
        // Rolled apart from the slaughter date, so an earlier month can have lots without a date,
        // or a date without lots.
        const bool slaughtered = m_random.chance(85) || complete;

        double total = 0;
        QVariantList entryItems;
        for (const CattleSpecies *species : purchasedSpecies(bullsAllowed, showcase)) {
            const int heads = m_random.between(5, 40);
            // Twenty heads at 500.25 kg each weigh 10005 kg, and at 11.20 per kg they add
            // 112056.00 to the total.
            const double weight = roundCents(heads * m_random.cents(species->minWeight, species->maxWeight));
            const double price = m_random.cents(species->minPrice, species->maxPrice);
            total += roundCents(weight * price);
            // Only the invoice item may lack the head count; the reception item below stores the
            // heads in any case.
            const QVariant headCount = m_random.chance(90) || complete ? QVariant(heads) : QVariant();
            // QUANTIDADE holds the live weight in kg, not the number of animals.
            m_entryItem({ ++m_nextEntryItem, entry, species->id, headCount, weight, price,
                m_random.chance(80) ? QStringLiteral("1101") : QStringLiteral("1102"),
                m_random.chance(70) ? 0.0 : 12.0 });
            const int receptionItem = ++m_nextReceptionItem;
            m_receptionItem({ receptionItem, reception, species->id, heads });
            if (slaughtered)
                m_lot({ ++m_nextLot, receptionItem, m_random.between(1, 20), slaughterDate });
        }
        // Stored after its items, because the total is known only once the loop has ended. A
        // foreign key checked at once would refuse this order.
        m_entry({ entry, company, QString::number(number), toErpDate(date), supplier, roundCents(total),
            situation });

        writeSettlements(entry, order, date, showcase);
        if (m_random.chance(90) || complete) {
            for (int gta = m_random.between(1, 2); gta > 0; --gta)
                m_gta({ ++m_nextGta, reception, m_random.digits(6), toErpDate(date) });
        }
        if (m_random.chance(85) || complete) {
            // Gives the invoices of one purchase neighbouring numbers. From 5000, three invoices
            // are stored as 5003, 5002 and 5001, since the loop counts down.
            const int first = m_random.between(1000, 99000);
            for (int invoice = m_random.between(1, 3); invoice > 0; --invoice)
                m_producerInvoice({ ++m_nextProducerInvoice, order, first + invoice, toErpDate(date) });
        }
    }

    // Most settlements stand; some were cancelled and redone, a few only cancelled.
    void writeSettlements(int entry, int order, const QDate &date, bool showcase)
    {
        // Rolls 1 to 3 leave only a cancelled settlement, 4 to 10 a cancelled one and its
        // replacement a day later, and 11 to 100 a single valid one. A showcase takes 100 and is
        // settled.
        const int roll = showcase ? 100 : m_random.between(1, 100);
        if (roll <= 10)
            m_settlement({ ++m_nextSettlement, entry, order, toErpDate(date), 1 });
        if (roll > 3)
            m_settlement({ ++m_nextSettlement, entry, order, toErpDate(date.addDays(1)), 0 });
    }

    // The identity that writeCustomers leaves for writeSuppliers.
    struct SharedParty
    {
        QString name;
        QString document;
        QString city;
    };

    // The connection and the options are only referred to, so both must outlive the writer.
    QSqlDatabase &m_db;
    const DemoOptions &m_options;
    // The one source of draws for all the steps.
    Random m_random;
    Insert m_company, m_parameters, m_customer, m_supplier, m_material, m_species, m_product, m_salesItem,
        m_order, m_entry, m_entryItem, m_settlement, m_reception, m_receptionItem, m_lot, m_gta,
        m_producerInvoice;
    QList<Party> m_customers;
    QList<int> m_suppliers;
    SharedParty m_sharedParty;
    // The products of the first month, discontinued lines included. Both lists are complete before
    // the first sale, so pointers into them stay good.
    QList<SalesProduct> m_soldProducts;
    QList<SalesProduct> m_currentProducts;
    // These counters are raised before use, so ids start at 1. They run on across the companies,
    // unlike the invoice numbers.
    int m_nextSalesItem = 0;
    int m_nextOrder = 0;
    int m_nextEntry = 0;
    int m_nextEntryItem = 0;
    int m_nextSettlement = 0;
    int m_nextReception = 0;
    int m_nextReceptionItem = 0;
    int m_nextLot = 0;
    int m_nextGta = 0;
    int m_nextProducerInvoice = 0;
};

// Lists the months in which a company has sales or cattle invoices. It relies on dates stored as
// text beginning with year and month; UNION drops a month found in both tables.
QStringList monthsWithInvoices(QSqlDatabase &db, int company)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT substr(DATA_FATURAMENTO, 1, 7) FROM VORTA_VEN__V_RELACAO_FATURAMENTO WHERE CODIGO_EMPRESA = ?"
        " UNION SELECT substr(DATA_EMISSAO, 1, 7) FROM VORTA_MAT__NOTA_ENTRADA WHERE CODIGO_EMPRESA = ?"
        " ORDER BY 1"));
    // Bound twice because the company appears once in each half of the query.
    query.addBindValue(company);
    query.addBindValue(company);
    if (!query.exec())
        throwQueryError(query);
    QStringList months;
    while (query.next())
        months << query.value(0).toString();
    return months;
}

// The demo's own connection, removed however the work ends.
class ScopedConnection
{
public:
    // The unique name keeps this connection from replacing the default one or that of another demo
    // being created.
    explicit ScopedConnection(const QString &path)
        : m_name(QStringLiteral("agregar-demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
    }
    ~ScopedConnection()
    {
        m_db.close();
        // Qt expects no QSqlDatabase object to refer to a connection that is being removed, so the
        // member is emptied first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would remove the same named connection a second time.
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

void prepareTarget(const DemoOptions &options)
{
    // Checked before the old file is touched, so a bad scale does not cost the user an existing
    // database.
    if (options.scale < 1)
        throw AgregarError(QStringLiteral("A escala do banco de demonstração deve ser 1 ou mais."));
    if (!QFileInfo::exists(options.path))
        return;
    // Without the caller's consent an existing file stops the work and stays as it is.
    if (!options.replaceExisting)
        throw FileError(
            QStringLiteral("O arquivo já existe: %1").arg(QDir::toNativeSeparators(options.path)));
    QFile file(options.path);
    if (!file.remove())
        throw FileError(QStringLiteral("Não foi possível substituir o arquivo %1: %2")
                            .arg(QDir::toNativeSeparators(options.path), file.errorString()));
}

DemoSummary fillDemoDatabase(QSqlDatabase &db, const DemoOptions &options)
{
    // The tables must exist before DemoWriter is built, because its constructor prepares the
    // inserts.
    createSchema(db);
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    // The writer is a temporary, so its prepared queries are gone before the commit and before the
    // connection is removed.
    DemoWriter(db, options).write();
    if (!db.commit())
        throw DatabaseError(db.lastError().text());

    // The months are read back from the stored rows, not worked out from the profiles; company 2
    // lists two months and the others three.
    DemoSummary summary { options.path, options.user, {} };
    for (const CompanyProfile &company : kCompanies)
        summary.companies.append({ company.code, QString::fromUtf8(company.name),
            monthsWithInvoices(db, company.code), company.demoUserAllowed });
    return summary;
}

} // namespace

DemoSummary createDemoDatabase(const DemoOptions &options)
{
    // Stays outside the try: a file that may not be replaced makes this throw, and the handler
    // below would delete it.
    prepareTarget(options);
    try {
        // Lives inside the try so that the connection is closed before the handler removes the
        // file; Windows does not delete a file that is still open.
        ScopedConnection connection(options.path);
        if (!connection.db().open())
            throw FileError(
                QStringLiteral("Não foi possível criar o arquivo %1: %2")
                    .arg(QDir::toNativeSeparators(options.path), connection.db().lastError().text()));
        QElapsedTimer timer;
        timer.start();
        DemoSummary summary = fillDemoDatabase(connection.db(), options);
        qCInfo(log::erp) << "banco de demonstração criado:" << summary.companies.size() << "empresas em"
                         << timer.elapsed() << "ms";
        return summary;
    } catch (...) {
        // A half-written demo file is of no use to anyone.
        QFile::remove(options.path);
        // Passes the first error on; whether the removal worked is not reported.
        throw;
    }
}

// Lists the codes in the order of the table without repeats: 204 belongs to three lines and
// appears once, and the discontinued lines add nothing.
QList<int> demoAgregarCodes()
{
    QList<int> codes;
    for (const ProductLine &line : kProductLines) {
        if (line.agregarCode != 0 && !codes.contains(line.agregarCode))
            codes.append(line.agregarCode);
    }
    return codes;
}

// Points the demo products to the AGREGAR products with their codes and returns how many rows were
// set. It opens no transaction, so a caller that wants all or nothing has to do so.
int linkDemoProducts(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // The remainder catches all variants of a line, such as 103, 1103 and 2103. EXISTS leaves
    // products alone when their code is not registered, where the subquery would set NULL, and MIN
    // settles on one row if a code occurs several times.
    if (!query.prepare(QStringLiteral(
            "UPDATE VORTA_VEN__PRODUTO"
            "   SET ID_PRODUTO_AGREGAR = (SELECT MIN(PA.ID_PRODUTO_AGREGAR) FROM VORTA_VEN__PRODUTO_AGREGAR "
            "PA"
            "                              WHERE PA.CODIGO_AGREGAR = ?)"
            " WHERE CAST(CODIGO_PRODUTO AS INTEGER) % ? = ?"
            "   AND EXISTS (SELECT 1 FROM VORTA_VEN__PRODUTO_AGREGAR PA WHERE PA.CODIGO_AGREGAR = ?)")))
        throwQueryError(query);
    int linked = 0;
    for (const ProductLine &line : kProductLines) {
        if (line.agregarCode == 0)
            continue;
        // The code is bound at positions 0 and 3, once for the value to set and once for the
        // EXISTS test.
        query.bindValue(0, line.agregarCode);
        query.bindValue(1, kVariantStride);
        query.bindValue(2, line.code);
        query.bindValue(3, line.agregarCode);
        if (!query.exec())
            throwQueryError(query);
        // Counts rows that already had the same link too, so a second run gives the same number.
        linked += query.numRowsAffected();
    }
    return linked;
}

QString demoSummaryText(const DemoSummary &summary)
{
    QString text = QStringLiteral("Banco de demonstração: %1\nUsuário de demonstração: %2\nEmpresas:\n")
                       .arg(summary.path, summary.user);
    for (const DemoCompany &company : summary.companies) {
        // Codes are padded to two digits, so 1 prints as 01 and 12 as it is. The name and the
        // months go in with one arg() call, so a percent sign in a name cannot be taken for a
        // place marker.
        text += QStringLiteral("  %1 %2 - meses: %3")
                    .arg(company.code, 2, 10, QLatin1Char('0'))
                    .arg(company.name, company.months.join(QStringLiteral(", ")));
        if (!company.demoUserAllowed)
            text += QStringLiteral(" (sem permissão para o usuário de demonstração)");
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace agregar::erp
