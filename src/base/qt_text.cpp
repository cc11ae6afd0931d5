#include "base/qt_text.h"

namespace nimbrel {

QString to_qstring(std::string_view utf8)
{
    constexpr std::string_view MARK = "\xEF\xBB\xBF";
    // Qt drops only a mark at the very start, so the leading ones are counted and put back.
    std::size_t marks = 0;
    while (utf8.substr(marks * MARK.size(), MARK.size()) == MARK)
        ++marks;
    const std::string_view rest = utf8.substr(marks * MARK.size());
    QString text = QString::fromUtf8(rest.data(), static_cast<int>(rest.size()));
    if (marks > 0)
        text.prepend(QString(static_cast<int>(marks), QChar(0xFEFF)));
    return text;
}

std::string to_utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString from_code_points(const uint* points, int count)
{
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        const uint point = points[i];
        if (QChar::requiresSurrogates(point)) {
            text.append(QChar(QChar::highSurrogate(point)));
            text.append(QChar(QChar::lowSurrogate(point)));
        } else {
            text.append(QChar(point));
        }
    }
    return text;
}

}  // namespace nimbrel
