#pragma once

#include <QString>
#include <QStringView>

namespace agregar::checkdigits {

// Brazilian check digits: modulus 11 over the digits, weighted 2, 3, ... maxWeight from the right
// and again from 2 after maxWeight; the digit is 11 minus the remainder, where 10 and 11 give 0.
// CNPJ, CPF and the RS state registration differ only in their largest weight.
constexpr int kCnpjMaxWeight = 9;
constexpr int kCpfMaxWeight = 11;
constexpr int kRsRegistrationMaxWeight = 9;

// The check digit of the digits, which must all be decimal digits.
int modulus11(QStringView digits, int maxWeight);

// The digits followed by count check digits, each computed over all the digits before it.
QString withCheckDigits(QStringView digits, int count, int maxWeight);

// Whether the last count digits are the check digits of those before them.
bool endsWithCheckDigits(QStringView digits, int count, int maxWeight);

// Fourteen digits with the CNPJ's two check digits.
bool isValidCnpj(QStringView digits);
// Eleven digits with the CPF's two check digits; eleven equal digits pass the arithmetic but are
// no one's CPF.
bool isValidCpf(QStringView digits);
// Ten digits: nine and the RS state registration's check digit.
bool isValidRsRegistration(QStringView digits);

} // namespace agregar::checkdigits
