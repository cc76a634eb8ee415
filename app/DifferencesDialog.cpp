/*
 * Shows a list of changes in a modal dialog, either to browse a comparison or to confirm a write.
 * Clicks, double clicks and Enter in a comparison all end in Choose, which hands the change at
 * that row to the callback and may then close the dialog. The row doubles as the index into
 * changes_, so the list must keep one line per change in the same order. ShowDifferences and
 * ConfirmWrite each run the dialog to its end, and the latter turns the result into a yes or no.
 */
#include "app/DifferencesDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace zumir {

DifferencesDialog::DifferencesDialog(Use use, const QString& title, const QString& sides,
                                     const QString& empty, const std::vector<DiffChange>& changes,
                                     QWidget* parent)
    : QDialog(parent), use_(use), changes_(changes) {
    setObjectName(QStringLiteral("DifferencesDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("DifferencesNote"));
    note_->setWordWrap(true);
    // Plain text, so that a value with "<" or "&" in it is shown as it stands, not read as markup.
    note_->setTextFormat(Qt::PlainText);
    note_->hide();
    layout->addWidget(note_);

    auto* sidesLabel = new QLabel(sides, this);
    sidesLabel->setObjectName(QStringLiteral("DifferencesSides"));
    sidesLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(sidesLabel);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("DifferencesList"));
    // One line a change, all of one height: the list lays out 2000 of them at once.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->addItems(DiffChangeLines(changes_));
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* emptyLabel = new QLabel(empty, this);
    emptyLabel->setObjectName(QStringLiteral("DifferencesEmpty"));
    emptyLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(emptyLabel);
    list_->setVisible(!changes_.empty());
    emptyLabel->setVisible(changes_.empty());

    auto* buttons = new QDialogButtonBox(this);
    // cancel_ stays null in a comparison, which is why later code tests it before use.
    if (use_ == Use::Write) {
        accept_ = buttons->addButton(QStringLiteral("&Записать"), QDialogButtonBox::AcceptRole);
        cancel_ = buttons->addButton(QStringLiteral("&Отмена"), QDialogButtonBox::RejectRole);
        cancel_->setObjectName(QStringLiteral("DifferencesCancel"));
    } else {
        accept_ = buttons->addButton(QStringLiteral("&Закрыть"), QDialogButtonBox::AcceptRole);
    }
    accept_->setObjectName(QStringLiteral("DifferencesAccept"));
    accept_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (use_ == Use::Compare) {
        // A double click arrives as a click first, so choose_ runs twice for that line before the
        // dialog closes.
        connect(list_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { Choose(list_->row(item), false); });
        connect(list_, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* item) { Choose(list_->row(item), true); });
    }
    FitScreen();
}

// The default moves to cancel_ only in a write; a later call without cancelDefault does not move
// it back. The window is fitted again because the note changes the height it needs.
void DifferencesDialog::SetNote(const QString& note, bool cancelDefault) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    if (cancelDefault && cancel_) {
        accept_->setDefault(false);
        cancel_->setDefault(true);
    }
    FitScreen();
}

QString DifferencesDialog::WriteTitle() {
    return QStringLiteral("Запись в пульт");
}

QString DifferencesDialog::NoChangeText() {
    return QStringLiteral("Конфигурация пульта не изменится");
}

QString DifferencesDialog::NoDifferenceText() {
    return QStringLiteral("Различий нет");
}

bool DifferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a line of a comparison chooses it; in a write it presses the default button, as
    // the list leaves it to the dialog.
    if (watched == list_ && use_ == Use::Compare && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentRow() >= 0) {
            Choose(list_->currentRow(), true);
            // Consumes the key, or the dialog would press its default button as well. With no
            // current line Enter goes on to that button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DifferencesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The keyboard on the list of a comparison (the arrows move through it, Enter chooses); in a
    // write on the default button, so that Enter is the default's.
    if (use_ == Use::Compare && !changes_.empty()) {
        list_->setFocus();
        // NoUpdate makes the first line current without marking it: the arrows and Enter have a
        // place to start, yet nothing looks chosen.
        if (list_->currentRow() < 0)
            list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    } else {
        (cancel_ && cancel_->isDefault() ? cancel_ : accept_)->setFocus();
    }
}

void DifferencesDialog::Choose(int line, bool close) {
    if (line < 0 || line >= static_cast<int>(changes_.size()))
        return;
    if (choose_)
        choose_(changes_[static_cast<std::size_t>(line)]);
    if (close)
        accept();
}

void DifferencesDialog::FitScreen() {
    // As wide as the longest line (within reason), as tall as 20 lines; never beyond the free
    // area of the screen, where the list scrolls instead.
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    // Only the first 200 lines are measured, to bound the work; a longer line further down is
    // reached with the horizontal scroll bar.
    const int sample = std::min(list_->count(), 200);
    for (int i = 0; i < sample; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list_->item(i)->text()));
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a 16-pixel scroll bar, a widest line of 300 gives 364, raised to 420, and one of 1000
    // gives 1064, cut to 900.
    const int width = std::clamp(widest + scroll + 48, 420, 900);
    const int lines = std::clamp(list_->count(), 1, 20);
    // Swaps the list's own height hint for the height of the wanted lines. With a font height of
    // 16, 50 changes count as 20 lines, so the list gets 20 * 20 + 8 = 408 pixels.
    const int height =
        sizeHint().height() - list_->sizeHint().height() + lines * (metrics.height() + 4) + 8;
    // The dialog's hint is the lower bound: a hidden list is not part of that hint, so subtracting
    // its height above would leave an empty comparison too low.
    QSize size(width, std::max(height, sizeHint().height()));
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize free = screen->availableGeometry().size() - QSize(16, 48);
        size = size.boundedTo(free);
        setMaximumSize(screen->availableGeometry().size());
    }
    list_->setMinimumSize(0, 0);
    // The minimum may not exceed the size just bounded to the screen, or resize would be pushed
    // back up to it and the window could outgrow the free area.
    setMinimumSize(std::min(minimumSizeHint().width(), size.width()),
                   std::min(minimumSizeHint().height(), size.height()));
    resize(size);
}

void ShowDifferences(QWidget* parent, const QString& title, const QString& sides,
                     const std::vector<DiffChange>& changes,
                     const std::function<void(const DiffChange&)>& choose) {
    DifferencesDialog dialog(DifferencesDialog::Use::Compare, title, sides,
                             DifferencesDialog::NoDifferenceText(), changes, parent);
    dialog.SetChoose(choose);
    dialog.exec();
}

// The dialog is shown even when changes is empty, and the operator can still choose to write then.
bool ConfirmWrite(QWidget* parent, const std::vector<DiffChange>& changes,
                  const std::vector<UnusualValue>& notHeld) {
    DifferencesDialog dialog(DifferencesDialog::Use::Write, DifferencesDialog::WriteTitle(),
                             QStringLiteral("Пульт сейчас → после записи"),
                             DifferencesDialog::NoChangeText(), changes, parent);
    if (!notHeld.empty())
        dialog.SetNote(QStringLiteral("В таблице есть значения, которых программа сама не задаёт "
                                      "и которых сейчас нет в пульте:\n%1")
                           .arg(UnusualValueLines(notHeld, kUnusualValueLogLines).join(u'\n')),
                       true);
    // Escape and closing the window count as a refusal, like the cancel button.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace zumir
