/*
 * Turns the editor's tag line into a list of tags and back: splitting keeps each non-empty run
 * between separators once, up to MAX_TAGS, and joining puts one space between tags.
 */
#include "dialogs/tag_line.h"

#include "library/prompt_record.h"

namespace nimbrel {

namespace {

bool separates(QChar c)
{
    return c.isSpace() || c == u',' || c == u'，' || c == u'、';
}

}  // namespace

QStringList tags_from_line(const QString& line)
{
    QStringList tags;
    QString tag;
    const auto take = [&] {
        // An empty run, as in "a,,b" or "a ，b", is dropped, as is a repeat or a tag past MAX_TAGS,
        // so the first ones win.
        if (!tag.isEmpty() && !tags.contains(tag) && std::size_t(tags.size()) < MAX_TAGS)
            tags << tag;
        tag.clear();
    };
    for (const QChar c : line) {
        if (separates(c))
            take();
        else
            tag += c;
    }
    take();
    return tags;
}

QString tag_line(const QStringList& tags)
{
    return tags.join(QLatin1Char(' '));
}

}  // namespace nimbrel
