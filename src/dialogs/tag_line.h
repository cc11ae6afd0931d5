#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// The tags typed into the editor's "标签" line: separated by white space or commas ("," "，"
// "、"), each kept once, at most as many as the store keeps (the first ones).
QStringList tags_from_line(const QString& line);

// The line that shows a prompt's tags in the editor.
QString tag_line(const QStringList& tags);

}  // namespace nimbrel
