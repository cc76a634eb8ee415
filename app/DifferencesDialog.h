#pragma once
// The differences of two configurations, one line a change: before a write (what the console
// holds against what goes to it), and read-only after a comparison (the table against a file,
// the console, or whatever else a caller compares).
#include "model/ConfigDifferences.h"
#include "model/ImageCheck.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace zumir {

class DifferencesDialog : public QDialog {
    Q_OBJECT

public:
    enum class Use {
        // "Закрыть"; a line chosen (a click, Enter, a double click) is handed to choose, and
        // Enter or a double click closes the window after it.
        Compare,
        // "Записать" and "Отмена" (Escape); lines are only shown.
        Write,
    };

    // sides: which side is which, above the list; empty is the text shown instead of a list
    // when there is no change; note: shown above everything (the write's unusual values).
    DifferencesDialog(Use use, const QString& title, const QString& sides, const QString& empty,
                      const std::vector<DiffChange>& changes, QWidget* parent);

    // Called for a line chosen in a comparison; may be empty.
    void SetChoose(std::function<void(const DiffChange&)> choose) { choose_ = std::move(choose); }
    // Text above the sides; the write's default becomes "Отмена" when cancelDefault.
    void SetNote(const QString& note, bool cancelDefault);

    QListWidget* List() const { return list_; }
    // "Записать" for a write, "Закрыть" for a comparison.
    QPushButton* AcceptButton() const { return accept_; }
    // "Отмена"; none for a comparison.
    QPushButton* CancelButton() const { return cancel_; }

    // "Запись в пульт".
    static QString WriteTitle();
    // "Конфигурация пульта не изменится".
    static QString NoChangeText();
    // "Различий нет".
    static QString NoDifferenceText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Choose(int line, bool close);
    // Sized for the list, within the free area of the parent's screen.
    void FitScreen();

    Use use_;
    std::vector<DiffChange> changes_;
    std::function<void(const DiffChange&)> choose_;
    QLabel* note_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The differences read-only, with "Закрыть": sides says which side is which ("Пульт → таблица");
// choose (may be empty) is called for a line the operator chooses.
void ShowDifferences(QWidget* parent, const QString& title, const QString& sides,
                     const std::vector<DiffChange>& changes,
                     const std::function<void(const DiffChange&)>& choose);

// "Запись в пульт": what a write changes on the console, the unusual values the console does not
// hold named at the top (then "Отмена" is the default). True when the operator chose "Записать".
bool ConfirmWrite(QWidget* parent, const std::vector<DiffChange>& changes,
                  const std::vector<UnusualValue>& notHeld);

} // namespace zumir
