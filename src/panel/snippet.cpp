/*
 * Builds a card's excerpt by scanning the content as code points, keeping up to three stripped
 * non-blank lines, and then joining the first two with ellipses.
 */
#include "panel/snippet.h"

#include <QVector>

#include "base/qt_text.h"

namespace nimbrel {
namespace {

// The limit counts code points, not UTF-16 units.
constexpr int MAX_LINE = 50;
const QString ELLIPSIS = QStringLiteral("\u2026");

// Lengths count code points, so characters outside the Basic Multilingual Plane count once.
using CodePoints = QVector<uint>;

CodePoints stripped(const CodePoints& line)
{
    int begin = 0;
    int end = line.size();
    while (begin < end && QChar::isSpace(line[begin]))
        ++begin;
    while (end > begin && QChar::isSpace(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

// Sets `*cut` when the line is longer than MAX_LINE; the caller adds the ellipsis.
QString text_of(const CodePoints& line, bool* cut)
{
    *cut = line.size() > MAX_LINE;
    const CodePoints kept = *cut ? line.mid(0, MAX_LINE) : line;
    return from_code_points(kept.constData(), kept.size());
}

}  // namespace

QString snippet(const QString& content)
{
    QVector<CodePoints> lines;
    const CodePoints all = content.toUcs4();
    int start = 0;
    // A third line only matters as "more follow", so the scan stops there.
    for (int i = 0; i <= all.size() && lines.size() < 3; ++i) {
        if (i < all.size() && all[i] != '\n')
            continue;
        // `\r` counts as space, so CRLF line ends are stripped as well.
        CodePoints line = stripped(all.mid(start, i - start));
        if (!line.isEmpty())
            lines.append(std::move(line));
        start = i + 1;
    }
    if (lines.isEmpty())
        return QString();

    bool cut = false;
    QString result = text_of(lines[0], &cut);
    if (cut)
        result += ELLIPSIS;
    if (lines.size() < 2)
        return result;
    QString second = text_of(lines[1], &cut);
    // A cut second line already ends in "…", so no " …" is added even when more lines follow.
    if (cut)
        second += ELLIPSIS;
    else if (lines.size() > 2)
        second += QLatin1Char(' ') + ELLIPSIS;
    return result + QLatin1Char('\n') + second;
}

}  // namespace nimbrel
