// Helper program of the end-to-end suite.
//   e2e_tools shot FILE.png   grabs the whole root window into a PNG
//   e2e_tools target FILE     shows a window with one multi-line field and writes the field's
//                             text to FILE (atomically) on every change
#include <QApplication>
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
    const QPixmap pixmap = screen->grabWindow(0);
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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("shot"))
        return shot(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("target"))
        return target(app, args.at(2));
    std::fprintf(stderr, "usage: e2e_tools shot FILE.png | e2e_tools target FILE\n");
    return 64;
}
