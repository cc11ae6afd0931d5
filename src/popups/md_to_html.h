#pragma once

#include <QString>

// Nimbrel's small Markdown dialect, rendered into the rich-text subset that a QLabel shows.
// Both functions are pure: they accept every input and keep no state.
namespace nimbrel {

// The whole text, line by line: one element per line outside code blocks, elements joined by
// line feeds. Every style is inline; nothing of the input reaches the output unescaped.
QString md_to_html(const QString& text);

// The same elements as md_to_html, for a QLabel to show: Qt's rich text draws neither the
// rule's border nor the code block's, so these two come as one-cell tables whose cell borders
// draw the 1 px line and frame in the same colour; and every element but the blank line, which
// keeps its own, spaces its lines at 1.6 times their height.
QString md_to_label_html(const QString& text);

// One line's worth of text: escapes it, then turns code spans, bold, italics and
// strike-through markers into tags.
QString _inline(const QString& text);

}  // namespace nimbrel
