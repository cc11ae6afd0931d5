// Helper program of the end-to-end suite.
//   e2e_tools shot FILE.png   grabs the whole root window into a PNG
//   e2e_tools target FILE     shows a window with one multi-line field and writes the field's
//                             text to FILE (atomically) on every change
//   e2e_tools hold primary|clipboard TEXT
//                             owns the PRIMARY selection or the clipboard with TEXT, as a program
//                             where text was selected or copied does, until stopped; prints
//                             "held" once it owns it
//   e2e_tools read primary|clipboard
//                             prints the text of the PRIMARY selection or of the clipboard
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

int shot(const QString& path)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 2;
    // Every monitor: the grab is placed relative to the screen it is asked of.
    const QRect all = screen->virtualGeometry();
    const QPoint from = all.topLeft() - screen->geometry().topLeft();
    const QPixmap pixmap = screen->grabWindow(0, from.x(), from.y(), all.width(), all.height());
    return pixmap.save(path, "PNG") ? 0 : 3;
}

void write_text(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(text.toUtf8());
    file.commit();
}

int target(QApplication& app, const QString& path)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Nimbrel e2e target"));
    window.resize(480, 320);
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QPlainTextEdit(&window);
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [field, path] { write_text(path, field->toPlainText()); });
    write_text(path, QString());
    window.move(60, 60);
    window.show();
    // The harness waits for this line before it looks for the window.
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}

QClipboard::Mode mode_of(const QString& name)
{
    return name == QLatin1String("primary") ? QClipboard::Selection : QClipboard::Clipboard;
}

int hold(QApplication& app, QClipboard::Mode mode, const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, mode);
    const bool held = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (!held)
        return 3;
    std::printf("held\n");
    std::fflush(stdout);
    return app.exec();
}

int read(QClipboard::Mode mode)
{
    const QByteArray text = QGuiApplication::clipboard()->text(mode).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("shot"))
        return shot(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("target"))
        return target(app, args.at(2));
    if (args.size() == 4 && args.at(1) == QLatin1String("hold"))
        return hold(app, mode_of(args.at(2)), args.at(3));
    if (args.size() == 3 && args.at(1) == QLatin1String("read"))
        return read(mode_of(args.at(2)));
    std::fprintf(stderr, "usage: e2e_tools shot FILE.png | target FILE | hold primary|clipboard TEXT |"
                         " read primary|clipboard\n");
    return 64;
}
