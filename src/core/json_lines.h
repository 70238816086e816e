#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// JSON written by hand for the forms of one object a line (elements,
// chunks): in a fixed order of keys, which QJsonDocument would sort, and
// without the cost of building a document for every line.
namespace JsonLines {

// text as a JSON string, quotes and all; control characters escaped, every
// other character as it is (the file is UTF-8).
void appendString(QString &out, const QString &text);
QString string(const QString &text);

// Any value: null, true, numbers, strings, arrays, objects (keys in
// QJsonObject's order).
void appendValue(QString &out, const QJsonValue &value);

} // namespace JsonLines
