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

// White space is Unicode's, as Qt tells it (QChar::isSpace), judged on the code points of valid
// UTF-8 text; U+FEFF is none.
// The text without white space at either end.
std::string_view strip_white_space(std::string_view utf8);
// Where the white space that ends at byte `end` begins, not before byte `floor`.
std::size_t white_space_before(std::string_view utf8, std::size_t end, std::size_t floor = 0);

}  // namespace nimbrel
