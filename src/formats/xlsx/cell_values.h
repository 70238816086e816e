#pragma once

// A cell's stored value as text: numbers as the shortest text that reads
// back to the same double, dates and times in ISO 8601, percentages.

#include <QString>

namespace xlsx {

// What a number format makes of a number.
enum class NumberKind { Plain, Date, DateTime, Time, Percent };

// The kind of a built-in format (numFmtId) that has no code of its own.
NumberKind builtInKind(int numFmtId);

// The kind of a format code ("yyyy-mm-dd", "0.0%", "[h]:mm"): its first
// section, what is quoted, bracketed or escaped left out.
NumberKind kindOfCode(const QString &code);

// The shortest text that reads back to value ("0.1", "1000000", "1e+300").
QString shortestNumber(double value);

// A serial day (day 1 = 1900-01-01, with Lotus's 29 February 1900; or day 0
// = 1904-01-01) as kind shows it: "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS" or
// "HH:MM:SS". A whole number under a date-only format is a date; a fraction
// under one keeps its time. Empty when the serial is no date (negative,
// past the year 9999).
QString serialDate(double serial, NumberKind kind, bool date1904);

// value as kind shows it.
QString numberText(double value, NumberKind kind, bool date1904);

// "_x000A_" and the like, as ST_Xstring escapes characters, made the
// characters again.
QString unescapeXString(const QString &s);

} // namespace xlsx
