// Memo1 as the log view: the log text maps onto the memo's paragraphs exactly, and a long log's
// older lines come into the memo as the operator scrolls up, without changing the text.
#include "app/MemoLogView.h"
#include "log/EventLog.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace zumir;

namespace {

QString Lines(int from, int to) {
    QString text;
    for (int i = from; i < to; ++i)
        text += QStringLiteral("%1 строка журнала\r\n").arg(i);
    return text;
}

} // namespace

class TestMemoLogView : public QObject {
    Q_OBJECT

private slots:
    void init() {
        memo_ = std::make_unique<QPlainTextEdit>();
        memo_->resize(185, 129);
        view_ = std::make_unique<MemoLogView>(memo_.get());
    }
    void cleanup() {
        view_.reset();
        memo_.reset();
    }

    void textMapsOntoParagraphs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atLineStart");
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("empty") << QString() << true << 1;
        QTest::newRow("one line with break") << QStringLiteral("a\r\n") << true << 2;
        QTest::newRow("one line without break") << QStringLiteral("a") << false << 1;
        QTest::newRow("empty lines") << QStringLiteral("\r\n\r\n") << true << 3;
        QTest::newRow("empty line inside") << QStringLiteral("a\r\n\r\nb") << false << 3;
        // Characters a plain-text export would change stay as they are.
        QTest::newRow("no-break space and tab") << QStringLiteral("a\u00A0b\tc\r\n") << true << 2;
        QTest::newRow("Cyrillic") << QStringLiteral("12:00:00 Вход в программу\r\n") << true << 2;
    }
    void textMapsOntoParagraphs() {
        QFETCH(QString, text);
        QFETCH(bool, atLineStart);
        QFETCH(int, paragraphs);
        view_->SetText(text);
        QCOMPARE(view_->Text(), text);
        QCOMPARE(view_->AtLineStart(), atLineStart);
        QCOMPARE(memo_->document()->blockCount(), paragraphs);

        // Appending keeps the mapping, and the insertion point is left at the end.
        view_->Append(QStringLiteral("x\r\n"));
        QCOMPARE(view_->Text(), text + QStringLiteral("x\r\n"));
        QVERIFY(view_->AtLineStart());
        QVERIFY(memo_->textCursor().atEnd());
        view_->Append(QStringLiteral("\r\ny"));
        QCOMPARE(view_->Text(), text + QStringLiteral("x\r\n\r\ny"));
        QVERIFY(!view_->AtLineStart());

        view_->Clear();
        QCOMPARE(view_->Text(), QString());
        QVERIFY(view_->AtLineStart());
    }

    // The same files through the memo and through the plain text view give the same log.
    void sameLogAsThePlainView_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("endsWithBreak");
        QTest::newRow("no file") << QByteArray() << true;
        QTest::newRow("ends with a break") << QByteArray("a\r\nb\r\n") << true;
        QTest::newRow("ends without a break") << QByteArray("a\r\nb") << false;
        QTest::newRow("lone breaks") << QByteArray("a\rb\n\nc") << false;
        QTest::newRow("long, without a break")
            << QByteArray("\xEF\xBB\xBF") + Lines(0, 12000).toUtf8() + "last" << false;
    }
    void sameLogAsThePlainView() {
        QFETCH(QByteArray, file);
        QFETCH(bool, endsWithBreak);
        QString texts[2];
        for (int i = 0; i < 2; ++i) {
            test::ScopedWorkDir dir;
            if (!file.isEmpty()) {
                QFile out(QStringLiteral("log.txt"));
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write(file);
            }
            TextLogView plain;
            EventLog log(i == 0 ? static_cast<LogView&>(plain) : *view_);
            log.OpenLog();
            log.LogLine(QStringLiteral("plain"));
            // Only the entry line carries the clock; the rest is compared whole.
            QStringList lines = log.View().Text().split(QStringLiteral("\r\n"));
            for (QString& line : lines)
                if (line.endsWith(QStringLiteral(" Вход в программу")))
                    line = QStringLiteral("<entry>");
            texts[i] = lines.join(QStringLiteral("\r\n"));
        }
        QCOMPARE(texts[1], texts[0]);
        QVERIFY(texts[0].contains(QStringLiteral("------------\r\n")));
        QCOMPARE(texts[0].endsWith(QStringLiteral("plain\r\n")), endsWithBreak);
    }

    // The older lines go to the file's encoder in pieces; a character of two UTF-16 units that
    // straddles the end of a piece must reach the file whole.
    void savedFileKeepsCharactersOfTwoUnits() {
        test::ScopedWorkDir dir;
        // "a" first, so every pair sits at an odd index and one spans the 64 Ki boundary.
        QString text = QStringLiteral("a");
        for (int i = 0; i < 40000; ++i)
            text += QStringLiteral("\U0001F600");
        text += QStringLiteral("\r\n") + Lines(0, MemoLogView::kLinesPerPortion + 1);
        const QByteArray file = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        {
            QFile out(QStringLiteral("log.txt"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(file), file.size());
        }
        EventLog log(*view_);
        log.OpenLog();
        QVERIFY(view_->HasOlderLines());
        log.SaveLog();
        QFile in(QStringLiteral("log.txt"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray saved = in.readAll();
        QCOMPARE(saved.left(file.size()), file);
    }

    void olderLinesComeInWhenScrolledToTheTop() {
        const int total = 3 * MemoLogView::kLinesPerPortion + 123;
        const QString text = Lines(0, total);
        memo_->show();
        QVERIFY(QTest::qWaitForWindowExposed(memo_.get()));
        view_->SetText(text);
        QVERIFY(view_->HasOlderLines());
        QCOMPARE(view_->Text(), text);
        // The newest line is in sight.
        const QTextCursor newest(memo_->document()->lastBlock().previous());
        QTRY_VERIFY(memo_->viewport()->rect().contains(memo_->cursorRect(newest)));
        QVERIFY(memo_->document()->blockCount() < total);

        int portions = 0;
        while (view_->HasOlderLines()) {
            const int before = memo_->document()->blockCount();
            memo_->setFocus();
            QTest::keyClick(memo_.get(), Qt::Key_Home, Qt::ControlModifier);
            // Ctrl+Home reached the top; the older portion came in above the line shown there,
            // which stays at the top of the view.
            QTRY_COMPARE(memo_->document()->blockCount() - before,
                         std::min(MemoLogView::kLinesPerPortion, total - before + 1));
            const QString top = memo_->cursorForPosition(QPoint(4, 4)).block().text();
            QCOMPARE(top, memo_->document()
                              ->findBlockByNumber(memo_->document()->blockCount() - before)
                              .text());
            QCOMPARE(view_->Text(), text);
            QVERIFY(++portions <= 3);
        }
        QCOMPARE(portions, 3);
        QCOMPARE(memo_->document()->blockCount(), total + 1);
        QCOMPARE(memo_->document()->firstBlock().text(), QStringLiteral("0 строка журнала"));
    }

private:
    std::unique_ptr<QPlainTextEdit> memo_;
    std::unique_ptr<MemoLogView> view_;
};

QTEST_MAIN(TestMemoLogView)
#include "test_memo_log_view.moc"
