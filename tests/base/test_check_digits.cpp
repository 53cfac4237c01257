// The modulus-11 check digits of CNPJ, CPF and the RS state registration, shared by the demo
// database that makes them and the file check that verifies them. The valid numbers are worked out
// by hand from the published rules (the first four also appear in the file check's correct set);
// those ending in 0 take the branch where a remainder of 0 or 1 gives the digit 0.
#include "base/CheckDigits.h"

#include <QTest>

using namespace agregar;

namespace {

enum class Kind { Cnpj, Cpf, RsRegistration };

bool isValid(Kind kind, const QString &digits)
{
    switch (kind) {
    case Kind::Cnpj:
        return checkdigits::isValidCnpj(digits);
    case Kind::Cpf:
        return checkdigits::isValidCpf(digits);
    case Kind::RsRegistration:
        return checkdigits::isValidRsRegistration(digits);
    }
    return false;
}

QString completed(Kind kind, const QString &digits)
{
    switch (kind) {
    case Kind::Cnpj:
        return checkdigits::withCheckDigits(digits.chopped(2), 2, checkdigits::kCnpjMaxWeight);
    case Kind::Cpf:
        return checkdigits::withCheckDigits(digits.chopped(2), 2, checkdigits::kCpfMaxWeight);
    case Kind::RsRegistration:
        return checkdigits::withCheckDigits(digits.chopped(1), 1, checkdigits::kRsRegistrationMaxWeight);
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestCheckDigits : public QObject
{
    Q_OBJECT

private slots:
    void digits_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("valid");
        const auto cnpj = Kind::Cnpj;
        const auto cpf = Kind::Cpf;
        const auto rs = Kind::RsRegistration;
        QTest::newRow("CNPJ 11.222.333/0001-81") << cnpj << "11222333000181" << true;
        QTest::newRow("CNPJ 87.345.612/0001-02") << cnpj << "87345612000102" << true;
        QTest::newRow("CNPJ 11.444.777/0001-61") << cnpj << "11444777000161" << true;
        QTest::newRow("CNPJ ending 00") << cnpj << "68362699872600" << true;
        QTest::newRow("CNPJ, second digit wrong") << cnpj << "11222333000182" << false;
        QTest::newRow("CNPJ, first digit wrong") << cnpj << "11222333000191" << false;
        QTest::newRow("CNPJ, a base digit changed") << cnpj << "11222333000281" << false;
        QTest::newRow("CNPJ of 13 digits") << cnpj << "1222333000181" << false;
        QTest::newRow("CPF 529.982.247-25") << cpf << "52998224725" << true;
        QTest::newRow("CPF 111.444.777-35") << cpf << "11144477735" << true;
        QTest::newRow("CPF ending 00") << cpf << "41523922400" << true;
        QTest::newRow("CPF, second digit wrong") << cpf << "52998224726" << false;
        QTest::newRow("CPF, first digit wrong") << cpf << "52998224735" << false;
        QTest::newRow("CPF of eleven equal digits") << cpf << "11111111111" << false;
        QTest::newRow("CPF of zeros") << cpf << "00000000000" << false;
        QTest::newRow("CPF of 12 digits") << cpf << "052998224725" << false;
        QTest::newRow("RS 224/3658792") << rs << "2243658792" << true;
        QTest::newRow("RS ending 0") << rs << "4508463630" << true;
        QTest::newRow("RS, check digit wrong") << rs << "2243658793" << false;
        QTest::newRow("RS of 11 digits") << rs << "12243658792" << false;
    }

    // Each number is judged as given, and a valid one is what its base makes.
    void digits()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, digits);
        QFETCH(bool, valid);

        QCOMPARE(isValid(kind, digits), valid);
        if (valid)
            QCOMPARE(completed(kind, digits), digits);
    }

    // Past the largest weight the weights start again from 2: a CNPJ's twelve digits weigh
    // 2..9 and 2..5 from the right, a CPF's nine 2..10.
    void weightsStartAgain()
    {
        QCOMPARE(checkdigits::modulus11(u"000000000001", checkdigits::kCnpjMaxWeight), 11 - 2);
        QCOMPARE(checkdigits::modulus11(u"100000000000", checkdigits::kCnpjMaxWeight), 11 - 5);
        QCOMPARE(checkdigits::modulus11(u"100000000", checkdigits::kCpfMaxWeight), 11 - 10);
        QCOMPARE(checkdigits::modulus11(u"000000000", checkdigits::kCpfMaxWeight), 0);
    }
};

QTEST_GUILESS_MAIN(TestCheckDigits)
#include "test_check_digits.moc"
