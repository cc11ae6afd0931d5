#pragma once

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include <nlohmann/json.hpp>

#include "fakes/fake_key_injector.h"
#include "fakes/fake_window_system.h"
#include "library/data_manager.h"
#include "panel/category_item.h"
#include "panel/main_window.h"
#include "fakes/manual_scheduler.h"
#include "panel/panel_probe.h"
#include "panel/prompt_item.h"
#include "ui/toast.h"

// A panel over a fresh data.json in a temporary directory, on the fake platform, with its timed
// steps on a scheduler the test advances by hand. Unless made NotShown, it is shown offscreen
// and active, with its sidebar laid out and the highlight placed.
struct PanelFixture {
    using Json = nlohmann::ordered_json;
    struct NotShown {};

    static Json record(const std::string& id, const std::string& name, const std::string& category,
                       int use_count = 0, double created_at = 1000.0)
    {
        return {{"id", id},           {"name", name},           {"category", category}, {"content", name + " text"},
                {"tags", {"t1"}}, {"use_count", use_count}, {"created_at", created_at}};
    }

    explicit PanelFixture(const std::vector<std::string>& categories = {"A", "B", "C", "D"},
                          const std::vector<Json>& prompts = {}, const Json& settings = Json::object())
    {
        const Json file = {{"categories", categories}, {"prompts", prompts}, {"settings", settings}};
        write(QByteArray::fromStdString(file.dump(2)));
        make();
        panel->show();
        QApplication::setActiveWindow(panel.get());
        settle();
    }

    // A panel that is not shown yet, over these bytes (no data.json at all when empty).
    explicit PanelFixture(NotShown, const QByteArray& data_json = QByteArray())
    {
        if (!data_json.isEmpty())
            write(data_json);
        make();
    }

    ~PanelFixture()
    {
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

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

    void summon_at(const QPoint& pointer)
    {
        QCursor::setPos(pointer);
        panel->toggle_at_cursor();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }

    CategoryItem* row(const QString& name) const
    {
        for (CategoryItem* item : p->_cat_items()) {
            if (item->label->toolTip().isEmpty() ? item->label->text() == name : item->label->toolTip() == name)
                return item;
        }
        return nullptr;
    }

    QStringList row_names() const
    {
        QStringList names;
        for (CategoryItem* item : p->_cat_items())
            names << item->label->text();
        return names;
    }

    QStringList row_counts() const
    {
        QStringList counts;
        for (CategoryItem* item : p->_cat_items())
            counts << item->count_label->text();
        return counts;
    }

    QTemporaryDir dir;
    nimbrel::FakeKeyInjector keys;
    nimbrel::FakeWindowSystem windows;
    ManualScheduler scheduler;
    // The panel's preparation for its next summon, which tests run when they mean to.
    ManualScheduler summon_scheduler;
    std::unique_ptr<DataManager> dm;
    std::unique_ptr<MainWindow> panel;
    std::unique_ptr<PanelProbe> p;

private:
    void write(const QByteArray& bytes)
    {
        QFile out(path());
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }

    void make()
    {
        dm = std::make_unique<DataManager>(path().toStdString());
        panel = std::make_unique<MainWindow>(*dm, &keys, &windows);
        p = std::make_unique<PanelProbe>(*panel);
        p->paste()->set_scheduler(&scheduler);
        p->popups()->set_scheduler(&scheduler);
        p->use_summon_scheduler(summon_scheduler);
    }
};

// The texts of the toasts on screen, oldest first.
inline QStringList toast_texts()
{
    QStringList texts;
    for (Toast* toast : Toast::_active_toasts)
        texts << toast->label->text();
    return texts;
}

// Closes every toast at once, as their timers would, and deletes them.
inline void close_toasts()
{
    const QList<Toast*> toasts = Toast::_active_toasts;
    for (Toast* toast : toasts)
        toast->_cleanup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The prompt cards in the list, top to bottom.
inline QList<PromptItem*> cards_of(PanelProbe& panel)
{
    QList<PromptItem*> cards;
    for (int i = 0; i < panel.prompt_inner()->count(); ++i)
        if (auto* card = qobject_cast<PromptItem*>(panel.prompt_inner()->itemAt(i)->widget()))
            cards.append(card);
    return cards;
}
