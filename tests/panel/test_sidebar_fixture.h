/*
 * Builds a panel test fixture that writes data.json (categories, prompts and settings) into a
 * temporary directory, opens a DataManager on that file and shows a MainWindow over it. The
 * constructor, settle() and the destructor must run in that order: the file exists before the
 * manager reads it, and the panel is gone before the directory is removed. Tests read the sidebar
 * back through row(), row_names() and row_counts(), and read the saved file through on_disk().
 */
#pragma once

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <nlohmann/json.hpp>

#include "library/data_manager.h"
#include "panel/category_item.h"
#include "panel/main_window.h"

// A panel over a fresh data.json in a temporary directory, shown offscreen with its sidebar laid
// out and the highlight placed.
struct PanelFixture {
    using Json = nlohmann::ordered_json;

    // Builds one prompt record whose content is the name plus " text", so record("1", "X", "A")
    // has the content "X text".
    static Json record(const std::string& id, const std::string& name, const std::string& category,
                       int use_count = 0, double created_at = 1000.0)
    {
        return {{"id", id},           {"name", name},           {"category", category}, {"content", name + " text"},
                {"tags", {"t1"}}, {"use_count", use_count}, {"created_at", created_at}};
    }

    explicit PanelFixture(const std::vector<std::string>& categories = {"A", "B", "C", "D"},
                          const std::vector<Json>& prompts = {}, const Json& settings = Json::object())
    {
        Json file = {{"categories", categories}, {"prompts", prompts}, {"settings", settings}};
        QFile out(path());
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray::fromStdString(file.dump(2)));
        out.close();
        dm = std::make_unique<DataManager>(path().toStdString());
        panel = std::make_unique<MainWindow>(*dm, nullptr, nullptr);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        settle();
    }

    // Destroys the panel first, then flushes deferred deletes, so objects it scheduled with
    // deleteLater are freed before dm and dir go.
    ~PanelFixture()
    {
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Valid in the constructor because dir is declared first and is therefore already built.
    QString path() const { return dir.filePath(QStringLiteral("data.json")); }

    Json on_disk() const
    {
        QFile in(path());
        in.open(QIODevice::ReadOnly);
        return Json::parse(in.readAll().toStdString());
    }

    // Runs the layout and the zero-delay highlight placement, and deletes removed rows.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CategoryItem* row(const QString& name) const
    {
        for (CategoryItem* item : panel->_cat_items) {
            // A label with a tooltip is matched on the tooltip instead of its shown text, so a row
            // still matches the full name when its shown text differs.
            if (item->label->toolTip().isEmpty() ? item->label->text() == name : item->label->toolTip() == name)
                return item;
        }
        return nullptr;
    }

    QStringList row_names() const
    {
        QStringList names;
        for (CategoryItem* item : panel->_cat_items)
            names << item->label->text();
        return names;
    }

    QStringList row_counts() const
    {
        QStringList counts;
        for (CategoryItem* item : panel->_cat_items)
            counts << item->count_label->text();
        return counts;
    }

    // Declared before dm and panel, so it is destroyed after them and the file outlives both.
    QTemporaryDir dir;
    std::unique_ptr<DataManager> dm;
    std::unique_ptr<MainWindow> panel;
};
