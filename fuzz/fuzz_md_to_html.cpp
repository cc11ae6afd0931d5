// Feeds arbitrary text to the Markdown converter and checks that every tag in the results (both
// forms) is one the converter writes itself: nothing of the input may reach the label as markup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>
#include <QStringList>

#include "popups/md_to_html.h"

namespace {

bool only_own_tags(const QString& html)
{
    static const QStringList tags = {
        QStringLiteral("<p style=\""),    QStringLiteral("<pre style=\""),
        QStringLiteral("<hr style=\""),   QStringLiteral("<code style=\""),
        QStringLiteral("<b>"),            QStringLiteral("<i>"),
        QStringLiteral("<s>"),            QStringLiteral("</p>"),
        QStringLiteral("</pre>"),         QStringLiteral("</code>"),
        QStringLiteral("</b>"),           QStringLiteral("</i>"),
        QStringLiteral("</s>"),
        // The label's forms of the rule and the code block.
        QStringLiteral("<table width=\""), QStringLiteral("<tr>"),
        QStringLiteral("<td style=\""),     QStringLiteral("</td>"),
        QStringLiteral("</tr>"),            QStringLiteral("</table>"),
    };
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        const QStringRef rest = html.midRef(at);
        bool known = false;
        for (const QString& tag : tags)
            known = known || rest.startsWith(tag);
        if (!known)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    if (!only_own_tags(nimbrel::md_to_html(text)) || !only_own_tags(nimbrel::md_to_label_html(text)) ||
        !only_own_tags(nimbrel::_inline(text)))
        std::abort();
    return 0;
}
