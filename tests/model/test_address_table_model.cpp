// The address table's model without a display: which cells may be edited, what views are told of
// every write, and that no index outside the shown table reads or writes anything.
#include "model/AddressTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace zumir;

namespace {

// The cell each dataChanged named, as (column, row). Every write tells its one cell: a range
// shows as (-1, -1), which no expected list holds.
QList<QPoint> ChangedCells(const QSignalSpy& spy) {
    QList<QPoint> cells;
    for (const QList<QVariant>& args : spy) {
        const auto first = args.at(0).value<QModelIndex>();
        const auto last = args.at(1).value<QModelIndex>();
        cells << (first == last ? QPoint(first.column(), first.row()) : QPoint(-1, -1));
    }
    return cells;
}

} // namespace

class AddressTableModelTest : public QObject {
    Q_OBJECT

private slots:
    void FlagsPerCell_data();
    void FlagsPerCell();
    void OperatorEditGoesOnlyWhereFlagsAllow_data();
    void OperatorEditGoesOnlyWhereFlagsAllow();
    void RuleWritesReachViewsOfShownCellsOnly();
    void ShownRowsAreBoundedAndReported_data();
    void ShownRowsAreBoundedAndReported();
    void IndexesOfNoShownCellReadNothing();
};

void AddressTableModelTest::FlagsPerCell_data() {
    QTest::addColumn<int>("shownRows");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<bool>("editable");
    QTest::newRow("address cell") << 6 << 2 << 3 << true << true << true;
    QTest::newRow("name cell") << 6 << 4 << 3 << true << true << true;
    // Whether the type column is edited in place is the selection rule's call, through the view's
    // editing option.
    QTest::newRow("type column") << 6 << 1 << 1 << true << true << true;
    QTest::newRow("last shown row") << 6 << 3 << 5 << true << true << true;
    QTest::newRow("header row") << 6 << 2 << 0 << true << false << false;
    QTest::newRow("number column") << 6 << 0 << 3 << true << false << false;
    QTest::newRow("row 512 of a full table") << 513 << 4 << 512 << true << true << true;
    QTest::newRow("beyond 512, shown empty") << 600 << 2 << 513 << true << false << false;
    QTest::newRow("row not shown") << 6 << 2 << 6 << false << false << false;
    QTest::newRow("column beyond the table") << 6 << 5 << 1 << false << false << false;
    QTest::newRow("negative row") << 6 << 2 << -1 << false << false << false;
}

void AddressTableModelTest::FlagsPerCell() {
    QFETCH(int, shownRows);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(bool, shown);
    QFETCH(bool, selectable);
    QFETCH(bool, editable);
    CellStore cells;
    AddressTableModel model(cells);
    model.SetShownRows(shownRows);
    const QModelIndex index = model.index(row, col);
    QCOMPARE(index.isValid(), shown);
    const Qt::ItemFlags flags = model.flags(index);
    QCOMPARE(bool(flags & Qt::ItemIsEnabled), shown);
    QCOMPARE(bool(flags & Qt::ItemIsSelectable), selectable);
    QCOMPARE(bool(flags & Qt::ItemIsEditable), editable);
    QCOMPARE(model.IsDataCell(col, row), selectable);
}

void AddressTableModelTest::OperatorEditGoesOnlyWhereFlagsAllow_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("taken");
    QTest::newRow("name") << 4 << 2 << int(Qt::EditRole) << true;
    QTest::newRow("header row") << 4 << 0 << int(Qt::EditRole) << false;
    QTest::newRow("number column") << 0 << 2 << int(Qt::EditRole) << false;
    QTest::newRow("another role") << 4 << 2 << int(Qt::ToolTipRole) << false;
}

void AddressTableModelTest::OperatorEditGoesOnlyWhereFlagsAllow() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(bool, taken);
    CellStore cells;
    cells.SetText(col, row, QStringLiteral("было"));
    AddressTableModel model(cells);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QCOMPARE(model.setData(model.index(row, col), QStringLiteral("стало"), role), taken);
    const QString now = taken ? QStringLiteral("стало") : QStringLiteral("было");
    QCOMPARE(cells.Text(col, row), now);
    QCOMPARE(model.data(model.index(row, col), Qt::DisplayRole).toString(), now);
    QCOMPARE(model.data(model.index(row, col), Qt::EditRole).toString(), now);
    const QList<QPoint> told = taken ? QList<QPoint>{QPoint(col, row)} : QList<QPoint>();
    QCOMPARE(ChangedCells(changed), told);
}

void AddressTableModelTest::RuleWritesReachViewsOfShownCellsOnly() {
    CellStore cells;
    AddressTableModel model(cells);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetShownRows(3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);

    // The rules write any cell, editable or not, whatever the option.
    model.SetText(kNumberColumn, 0, QStringLiteral("Кнопка"));
    model.SetText(kAddressColumn, 2, QStringLiteral("7"));
    // The same text again is a write all the same: an open editor is told to take it anew.
    model.SetText(kAddressColumn, 2, QStringLiteral("7"));
    // A row not shown is stored and told to no view ...
    model.SetText(kNameColumn, 300, QStringLiteral("Склад"));
    // ... and a cell outside the table is neither stored nor told.
    model.SetText(kTableColumns, 1, QStringLiteral("x"));
    model.SetText(kNameColumn, kTableRows, QStringLiteral("x"));
    model.SetText(kNameColumn, -1, QStringLiteral("x"));

    QCOMPARE(ChangedCells(changed), (QList<QPoint>{{0, 0}, {2, 2}, {2, 2}}));
    QCOMPARE(model.Text(kNumberColumn, 0), QStringLiteral("Кнопка"));
    // The header row is the views' horizontal header too.
    QCOMPARE(headers.size(), 1);
    QCOMPARE(model.headerData(kNumberColumn, Qt::Horizontal).toString(), QStringLiteral("Кнопка"));
    QVERIFY(!model.headerData(kNumberColumn, Qt::Vertical).isValid());
    QCOMPARE(model.Text(kNameColumn, 300), QStringLiteral("Склад"));
    QCOMPARE(model.Text(kNameColumn, kTableRows), QString());
    QCOMPARE(model.Text(kNameColumn, -1), QString());
    QVERIFY(!model.index(300, kNameColumn).isValid());

    // Once shown, the row reads what was stored while it was hidden.
    model.SetShownRows(301);
    QCOMPARE(model.data(model.index(300, kNameColumn)).toString(), QStringLiteral("Склад"));
}

void AddressTableModelTest::ShownRowsAreBoundedAndReported_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QPoint>("inserted"); // first and last row, or (-1, -1) for none
    QTest::addColumn<QPoint>("removed");
    const QPoint none(-1, -1);
    // From the initial five rows.
    QTest::newRow("same count") << 5 << 5 << none << none;
    QTest::newRow("more") << 21 << 21 << QPoint(5, 20) << none;
    QTest::newRow("fewer") << 2 << 2 << none << QPoint(2, 4);
    QTest::newRow("header alone") << 1 << 1 << none << QPoint(1, 4);
    QTest::newRow("zero keeps the header") << 0 << 1 << none << QPoint(1, 4);
    QTest::newRow("negative") << -4 << 1 << none << QPoint(1, 4);
    QTest::newRow("huge") << 2147483647 << AddressTableModel::kMaxShownRows
                          << QPoint(5, AddressTableModel::kMaxShownRows - 1) << none;
}

void AddressTableModelTest::ShownRowsAreBoundedAndReported() {
    QFETCH(int, asked);
    QFETCH(int, shown);
    QFETCH(QPoint, inserted);
    QFETCH(QPoint, removed);
    CellStore cells;
    AddressTableModel model(cells);
    QCOMPARE(model.rowCount(), AddressTableModel::kInitialShownRows);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    model.SetShownRows(asked);
    QCOMPARE(model.rowCount(), shown);
    QCOMPARE(model.columnCount(), kTableColumns);
    auto range = [](const QSignalSpy& spy) {
        return spy.isEmpty() ? QPoint(-1, -1)
                             : QPoint(spy.at(0).at(1).toInt(), spy.at(0).at(2).toInt());
    };
    QVERIFY(inserts.size() <= 1 && removes.size() <= 1);
    QCOMPARE(range(inserts), inserted);
    QCOMPARE(range(removes), removed);
}

void AddressTableModelTest::IndexesOfNoShownCellReadNothing() {
    CellStore cells;
    cells.SetText(kNameColumn, 1, QStringLiteral("Пост"));
    AddressTableModel model(cells);

    // An index of another table at the same place, and one kept after its row went.
    CellStore otherCells;
    AddressTableModel other(otherCells);
    const QModelIndex foreign = other.index(1, kNameColumn);
    QVERIFY(foreign.isValid());
    model.SetShownRows(3);
    const QModelIndex stale = model.index(2, kNameColumn);
    model.SetShownRows(2);
    QVERIFY(stale.isValid());
    for (const QModelIndex& index : {foreign, stale, QModelIndex()}) {
        QVERIFY(!model.data(index).isValid());
        QCOMPARE(model.flags(index), Qt::NoItemFlags);
        QVERIFY(!model.setData(index, QStringLiteral("x")));
    }
    QCOMPARE(cells.Text(kNameColumn, 1), QStringLiteral("Пост"));
    QCOMPARE(cells.Text(kNameColumn, 2), QString());
    // Other roles carry nothing.
    QVERIFY(!model.data(model.index(1, kNameColumn), Qt::ToolTipRole).isValid());
}

QTEST_GUILESS_MAIN(AddressTableModelTest)
#include "test_address_table_model.moc"
