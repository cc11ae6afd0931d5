// The panel's Markdown import and export commands.
#include "panel/main_window.h"

#include <QDate>
#include <QFileDialog>

#include "ui/toast.h"
#include "library/data_manager.h"
#include "panel/ignore_deactivate_guard.h"

void MainWindow::_import()
{
    // The guard lives until the function returns, so it spans both the modal file dialog and the
    // import that follows.
    const IgnoreDeactivateGuard guard(*this);
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入"), QString(),
                                                      QStringLiteral("Markdown (*.md);;All (*)"));
    // A cancelled dialog gives an empty path, and nothing is imported or rebuilt.
    if (path.isEmpty())
        return;
    const int count = data.import_markdown(path.toStdString());
    // The count the store returns goes into the toast, and the whole panel, sidebar included, is
    // rebuilt from the store.
    _build_ui();
    (new Toast(QStringLiteral("已导入 %1 条").arg(count)))->show_at_cursor();
}

void MainWindow::_export()
{
    const IgnoreDeactivateGuard guard(*this);
    // The "yyyyMMdd" format gives the suggested file name an eight-digit date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出"), QStringLiteral("Nimbrel提示词备份") + today + QStringLiteral(".md"),
        QStringLiteral("Markdown (*.md)"));
    if (path.isEmpty())
        return;
    data.export_markdown(path.toStdString());
    (new Toast(QStringLiteral("导出成功")))->show_at_cursor();
}
