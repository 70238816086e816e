#pragma once

// A number format's section read into tokens, for number_format.cpp.

#include "number_format.h"

namespace xlsx {

// Whether a token is a part of a date or a time.
bool isDatePart(NumberFormat::Token::Kind k);

// One section's code (no ';' outside quotes) as tokens, with what it shows
// noted: a date or time, grouping, scaling, percent, a condition. In a date
// section m beside hours or seconds is minutes, and digits after the
// seconds' point their fractions; in a number section a comma between
// digits groups thousands and one after the last digit divides by 1000.
NumberFormat::Section parseSection(const QString &code);

} // namespace xlsx
