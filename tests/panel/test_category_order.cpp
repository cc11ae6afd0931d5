/*
 * Checks, without a GUI, the pure ordering helpers behind the category sidebar. dropped_order
 * decides where a dragged category lands from the drop y and the middles of the rows as laid out.
 * is_drag decides when a vertical movement counts as a drag, move_up and move_down shift a name by
 * one place, and category_menu_entries picks which entries the category context menu offers. Each
 * check is data-driven, with the inputs and the expected list or result supplied row by row.
 */
#include <QtTest>

#include "panel/category_order.h"

using namespace nimbrel;
using Names = std::vector<std::string>;

// Both types are registered as metatypes so QTest can carry them in data columns.
Q_DECLARE_METATYPE(Names)
Q_DECLARE_METATYPE(std::vector<CategoryMenuEntry>)

namespace {

// Rows A, B, C, D of 44 px with 4 px spacing, the first starting at global y 100:
// middles at 122, 170, 218, 266.
const Names ABCD = {"A", "B", "C", "D"};
// Each row starts 48 px after the previous one (44 + 4), and its middle lies 22 px below its top:
// 100 + 22 = 122, then 170, 218 and 266.
std::vector<RowMiddle> abcd_rows()
{
    return {{"A", 122}, {"B", 170}, {"C", 218}, {"D", 266}};
}

}  // namespace

class TestCategoryOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drop_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<int>("drop_y");
        QTest::addColumn<Names>("expected");
        // 240 is past C's middle (218) and before D's (266), so A goes after C: B, C, A, D.
        QTest::addRow("A between middles of C and D") << "A" << 240 << Names{"B", "C", "A", "D"};
        QTest::addRow("D between middles of A and B") << "D" << 150 << Names{"A", "D", "B", "C"};
        QTest::addRow("C above the first middle") << "C" << 121 << Names{"C", "A", "B", "D"};
        // y 60 lies above every middle, like 121, so C goes to the front.
        QTest::addRow("C onto the row above all (all)") << "C" << 60 << Names{"C", "A", "B", "D"};
        QTest::addRow("B below the last middle") << "B" << 267 << Names{"A", "C", "D", "B"};
        QTest::addRow("B far below everything") << "B" << 900 << Names{"A", "C", "D", "B"};
        // 218 equals C's middle, and a tie counts as below that row, so A lands after C.
        QTest::addRow("exactly on a middle goes below that row") << "A" << 218 << Names{"B", "C", "A", "D"};
        // 200 lies between the middles of B's neighbours, which is B's own place, so the order is
        // unchanged.
        QTest::addRow("B between A's and C's middles stays") << "B" << 200 << ABCD;
        QTest::addRow("A anywhere above B's middle stays") << "A" << 169 << ABCD;
        QTest::addRow("D anywhere below C's middle stays") << "D" << 219 << ABCD;
    }
    void drop()
    {
        QFETCH(QString, dragged);
        QFETCH(int, drop_y);
        QFETCH(Names, expected);
        const auto order = dropped_order(ABCD, dragged.toStdString(), drop_y, abcd_rows());
        // An empty result means no move; here every dragged name is listed, so a result must
        // exist.
        QVERIFY(order);
        QCOMPARE(*order, expected);
    }

    void drop_of_a_vanished_name_does_nothing()
    {
        QVERIFY(!dropped_order(ABCD, "E", 150, abcd_rows()));
    }

    void drop_skips_rows_no_longer_listed()
    {
        // A row built before "X" was deleted elsewhere: its middle is ignored.
        const std::vector<RowMiddle> rows = {{"A", 122}, {"X", 170}, {"B", 218}};
        // With X ignored, 150 lies after A's middle (122) and before B's (218), so C goes between
        // them: A, C, B.
        const auto order = dropped_order({"A", "B", "C"}, "C", 150, rows);
        QCOMPARE(*order, (Names{"A", "C", "B"}));
    }

    void drag_threshold_data()
    {
        QTest::addColumn<int>("press_y");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("drag");
        // Rows 8 and 9 bracket the threshold: a movement of up to 8 px either way is not a drag,
        // and 9 px is.
        QTest::addRow("still") << 100 << 100 << false;
        QTest::addRow("8 down") << 100 << 108 << false;
        QTest::addRow("8 up") << 100 << 92 << false;
        QTest::addRow("9 down") << 100 << 109 << true;
        QTest::addRow("9 up") << 100 << 91 << true;
    }
    void drag_threshold()
    {
        QFETCH(int, press_y);
        QFETCH(int, y);
        QFETCH(bool, drag);
        QCOMPARE(is_drag(press_y, y), drag);
    }

    void move_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<Names>("expected");
        QTest::addRow("B up") << "B" << true << true << Names{"B", "A", "C", "D"};
        QTest::addRow("B down") << "B" << false << true << Names{"A", "C", "B", "D"};
        // At either end, or for a name that is not listed, the move reports false and the list
        // stays as it was.
        QTest::addRow("first up") << "A" << true << false << ABCD;
        QTest::addRow("last down") << "D" << false << false << ABCD;
        QTest::addRow("unknown") << "Z" << true << false << ABCD;
    }
    void move()
    {
        QFETCH(QString, name);
        QFETCH(bool, up);
        QFETCH(bool, moved);
        QFETCH(Names, expected);
        Names list = ABCD;
        QCOMPARE(up ? move_up(list, name.toStdString()) : move_down(list, name.toStdString()), moved);
        QCOMPARE(list, expected);
    }

    void menu_entries_data()
    {
        using E = CategoryMenuEntry;
        QTest::addColumn<Names>("categories");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::vector<CategoryMenuEntry>>("entries");
        // The first category gets no MoveUp and the last no MoveDown; a lone category gets only
        // Rename, without Delete or a separator; an unknown name gets no entries.
        QTest::addRow("first") << ABCD << "A"
                               << std::vector<E>{E::MoveDown, E::Separator, E::Rename, E::Delete};
        QTest::addRow("middle") << ABCD << "B"
                                << std::vector<E>{E::MoveUp, E::MoveDown, E::Separator, E::Rename, E::Delete};
        QTest::addRow("last") << ABCD << "D" << std::vector<E>{E::MoveUp, E::Separator, E::Rename, E::Delete};
        QTest::addRow("single") << Names{"A"} << "A" << std::vector<E>{E::Rename};
        QTest::addRow("unknown") << ABCD << "Z" << std::vector<E>{};
    }
    void menu_entries()
    {
        QFETCH(Names, categories);
        QFETCH(QString, name);
        QFETCH(std::vector<CategoryMenuEntry>, entries);
        QVERIFY(category_menu_entries(categories, name.toStdString()) == entries);
    }
};

// Runs under a QCoreApplication, since these helpers need no widgets.
QTEST_GUILESS_MAIN(TestCategoryOrder)
#include "test_category_order.moc"
