#include "base/CheckDigits.h"

#include <algorithm>

namespace agregar::checkdigits {

int modulus11(QStringView digits, int maxWeight)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    const int remainder = sum % 11;
    return remainder < 2 ? 0 : 11 - remainder;
}

QString withCheckDigits(QStringView digits, int count, int maxWeight)
{
    QString result = digits.toString();
    for (int i = 0; i < count; ++i)
        result += QChar(u'0' + modulus11(result, maxWeight));
    return result;
}

bool endsWithCheckDigits(QStringView digits, int count, int maxWeight)
{
    if (digits.size() <= count)
        return false;
    // Each check digit weighs the ones before it, which are the file's own until one differs.
    for (qsizetype at = digits.size() - count; at < digits.size(); ++at) {
        if (digits.at(at).digitValue() != modulus11(digits.first(at), maxWeight))
            return false;
    }
    return true;
}

bool isValidCnpj(QStringView digits)
{
    return digits.size() == 14 && endsWithCheckDigits(digits, 2, kCnpjMaxWeight);
}

bool isValidCpf(QStringView digits)
{
    if (digits.size() != 11)
        return false;
    const bool allEqual
        = std::all_of(digits.begin(), digits.end(), [&digits](QChar ch) { return ch == digits.front(); });
    return !allEqual && endsWithCheckDigits(digits, 2, kCpfMaxWeight);
}

bool isValidRsRegistration(QStringView digits)
{
    return digits.size() == 10 && endsWithCheckDigits(digits, 1, kRsRegistrationMaxWeight);
}

} // namespace agregar::checkdigits
