#include "suitedb/cnpj.h"

#include <string>

namespace virno::suitedb {

namespace {

int checkDigit(const std::string& base, const int* weights) {
    int sum = 0;
    for (size_t i = 0; i < base.size(); ++i)
        sum += (base[i] - '0') * weights[i];
    const int remainder = sum % 11;
    return remainder < 2 ? 0 : 11 - remainder;
}

}  // namespace

bool isValidCnpj(std::string_view typed) {
    std::string cnpj;
    for (char c : typed) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const bool digit = c >= '0' && c <= '9';
        const bool letter = c >= 'A' && c <= 'Z';
        if (digit || letter) {
            cnpj += c;
        } else if (c != '.' && c != '/' && c != '-' && c != ' ') {
            return false;
        }
    }
    if (cnpj.size() != 14) return false;
    for (size_t i = 12; i < 14; ++i) {
        if (cnpj[i] < '0' || cnpj[i] > '9') return false;
    }
    static constexpr int kFirst[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int kSecond[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const int first = checkDigit(cnpj.substr(0, 12), kFirst);
    const int second = checkDigit(cnpj.substr(0, 12) + static_cast<char>('0' + first), kSecond);
    return cnpj[12] - '0' == first && cnpj[13] - '0' == second;
}

}  // namespace virno::suitedb
