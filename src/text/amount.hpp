#pragma once

#include <optional>
#include <string_view>

#include "text/number_form.hpp"

namespace reelbox {

/// The amount rule: a text read as a number. Blanks, tabs, carriage returns and line feeds
/// are skipped anywhere; then an optional sign, decimal digits with at most one point and an
/// optional exponent (E or D, optional sign, digits), or "&H" and hexadecimal digits, or "&"
/// or "&O" and octal digits. Reading stops at the first character that cannot continue the
/// number; a text that does not begin with a number gives 0 ("1,200" gives 1, "$5" gives 0).
/// A number beyond the range of a double gives an infinity of its sign.
double AmountOf(std::string_view text);

/// Whether the amount rule finds a number at the start of `text` (so "0" does, "$5" does
/// not).
bool BeginsWithNumber(std::string_view text);

/// Adds `amount`, rounded to ten-thousandths (a half to the even neighbour), to the money
/// total `total`: the new total, or nothing when `amount` is no number (an infinity too) or
/// when the amount or the total would reach 2^63 ten-thousandths of either sign, which no
/// total of 64 bits holds. The search's running total and reelbox-data's summaries add so.
std::optional<Currency> AddToTotal(Currency total, double amount);

}  // namespace reelbox
