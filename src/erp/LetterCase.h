#pragma once

#include <string>
#include <string_view>

// Without Qt: the ERP routines extension is built from this too.
namespace agregar::erp {

// Oracle's UPPER and LOWER on UTF-8 text: the letters of ASCII, Latin-1 and Latin Extended-A (all
// those of Windows-1252, the ERP's character set) change case one for one; every other byte,
// an invalid sequence included, stays as it is.
std::string oracleUpper(std::string_view utf8);
std::string oracleLower(std::string_view utf8);

// User and role names are Oracle identifiers: unquoted, so kept in upper case, without the
// blanks around them.
std::string oracleName(std::string_view name);

} // namespace agregar::erp
