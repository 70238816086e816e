#pragma once

// A cell's number as its number format shows it: the format codes of
// SpreadsheetML (ECMA-376 Part 1, 18.8.31), "#,##0.00", "0.0%",
// "$#,##0_);($#,##0)", "0.00E+00", "# ?/?", "yyyy-mm-dd h:mm AM/PM",
// "[h]:mm", with up to four sections (positive; negative; zero; text) and
// conditions. Colours and fills show nothing; the names of months and days
// are English, as a workbook without a locale of its own shows them.

#include <vector>

#include <QString>

namespace xlsx {

class NumberFormat {
public:
    // The General format.
    NumberFormat();
    explicit NumberFormat(const QString &code);

    // The code of a built-in format (numFmtId 0-49) that the workbook
    // need not write; empty for an id with none.
    static QString builtInCode(int id);

    // value as the format shows it; date1904 for the dates.
    QString format(double value, bool date1904) const;
    // A text cell's value through the format's text section ("@" its place);
    // the text itself where the format has none.
    QString formatText(const QString &text) const;

    bool isGeneral() const;
    // Whether the format shows dates or times, and which.
    bool showsDate() const;
    bool showsTime() const;
    bool isPercent() const;
    bool hasTextSection() const { return textSection_ >= 0; }

    struct Token {
        enum Kind {
            Literal, Digit, Point, Percent, Exponent, Slash, Denominator, Text, General,
            Year, Month, Day, Hour, Minute, Second, ElapsedHours, ElapsedMinutes, ElapsedSeconds,
            SubSecond, AmPm,
        };
        Kind kind;
        QString text; // a literal's text; AM/PM's as written
        int width = 0; // letters of a date part; a digit's '0', '#' or '?'; E+ (1) or E- (0)
    };
    struct Section {
        std::vector<Token> tokens;
        bool date = false, time = false, hasGeneral = false, text = false;
        bool grouping = false;
        int scale = 0;   // thousands the value is divided by (trailing commas)
        int percent = 0; // hundreds it is multiplied by
        bool hasCondition = false;
        char op = 0; // '<' '>' '=' 'l' (<=) 'g' (>=) 'n' (<>)
        double operand = 0;
        bool twelveHour = false;
    };

private:
    const Section *sectionFor(double value, bool *absolute) const;

    std::vector<Section> sections_;
    int textSection_ = -1;
};

// A number as the General format shows it: up to 11 significant digits
// where it fits, scientific where it would be long ("1.23457E+17").
QString generalNumber(double value);

} // namespace xlsx
