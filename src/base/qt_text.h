#pragma once

#include <QString>
#include <string>
#include <string_view>

// The one crossing between stored text (UTF-8, as in data.json) and Qt's strings. Qt's own
// UTF-8 conversions (QString::fromUtf8, fromStdString) drop a U+FEFF at the start, taking it
// for a byte-order mark; in a prompt it is a character like any other, and what is pasted must
// be exactly what is stored.
namespace nimbrel {

QString to_qstring(std::string_view utf8);
std::string to_utf8(const QString& text);
// Code points as a QString, exactly (QString::fromUcs4 drops a leading U+FEFF as well).
QString from_code_points(const uint* points, int count);

}  // namespace nimbrel
