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
        // Lines longer than a paragraph are shown in several; the text keeps them whole.
        const int length = MemoLogView::kParagraphLength;
        QTest::newRow("line of a paragraph's length")
            << QString(length, u'a') + QStringLiteral("\r\n") << true << 2;
        QTest::newRow("line one longer")
            << QString(length + 1, u'a') + QStringLiteral("\r\n") << true << 3;
        QTest::newRow("long line without break") << QString(2 * length + 500, u'ж') << false << 3;
        QTest::newRow("pair of units at a paragraph's end")
            << QString(length - 1, u'a') + QStringLiteral("\U0001F600b\r\n") << true << 3;
    }
    void textMapsOntoParagraphs() {
        QFETCH(QString, text);
        QFETCH(bool, atLineStart);
        QFETCH(int, paragraphs);
        view_->SetText(text);
        QCOMPARE(view_->Text(), text);
        QCOMPARE(view_->AtLineStart(), atLineStart);
        QCOMPARE(memo_->document()->blockCount(), paragraphs);
        QVERIFY(LongestParagraph() <= MemoLogView::kParagraphLength);

        // Appending keeps the mapping, and the insertion point is left at the end.
        view_->Append(QStringLiteral("x\r\n"));
        QCOMPARE(view_->Text(), text + QStringLiteral("x\r\n"));
        QVERIFY(view_->AtLineStart());
        QVERIFY(memo_->textCursor().atEnd());
        view_->Append(QStringLiteral("\r\ny"));
        QCOMPARE(view_->Text(), text + QStringLiteral("x\r\n\r\ny"));
        QVERIFY(!view_->AtLineStart());

        QVERIFY(LongestParagraph() <= MemoLogView::kParagraphLength);

        view_->Clear();
        QCOMPARE(view_->Text(), QString());
        QVERIFY(view_->AtLineStart());
    }

    // A long line that comes in pieces fills paragraphs of a bounded length, whatever the pieces.
    void longLineAppendedInPieces() {
        const int length = MemoLogView::kParagraphLength;
        view_->SetText(QStringLiteral("first\r\n"));
        QString expected = QStringLiteral("first\r\n");
        const QStringList pieces = {
            QString(600, u'a'), QString(600, u'b'), QStringLiteral("\U0001F600").repeated(500),
            QStringLiteral("c\r\n") + QString(2 * qsizetype{length}, u'd'), QStringLiteral("\r\n")};
        for (const QString& piece : pieces) {
            view_->Append(piece);
            expected += piece;
            QCOMPARE(view_->Text(), expected);
            QVERIFY(LongestParagraph() <= length);
        }
        QVERIFY(view_->AtLineStart());
        // first, 2201 units of the second line in three, 2000 of the third in two, and the end.
        QCOMPARE(memo_->document()->blockCount(), 1 + 3 + 2 + 1);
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

    // From a text set whole, or from the file the log loaded (which the memo reads from as it
    // needs).
    void olderLinesComeInWhenScrolledToTheTop_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("text") << false;
        QTest::newRow("file") << true;
    }
    void olderLinesComeInWhenScrolledToTheTop() {
        QFETCH(bool, fromFile);
        const int total = 3 * MemoLogView::kLinesPerPortion + 123;
        QString text = Lines(0, total);
        memo_->show();
        QVERIFY(QTest::qWaitForWindowExposed(memo_.get()));
        test::ScopedWorkDir dir;
        EventLog log(*view_);
        if (fromFile) {
            QFile out(QStringLiteral("log.txt"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8().prepend("\xEF\xBB\xBF"));
            out.close();
            log.OpenLog();
            text = view_->Text();
            QVERIFY(text.startsWith(Lines(0, total) + QStringLiteral("------------\r\n")));
        } else {
            view_->SetText(text);
        }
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
            // Beside the earlier lines the memo holds the start lines (from the file) and the
            // empty paragraph after the last break.
            const int beyond = fromFile ? 4 : 1;
            QTRY_COMPARE(memo_->document()->blockCount() - before,
                         std::min(MemoLogView::kLinesPerPortion, total - (before - beyond)));
            const QString top = memo_->cursorForPosition(QPoint(4, 4)).block().text();
            QCOMPARE(top, memo_->document()
                              ->findBlockByNumber(memo_->document()->blockCount() - before)
                              .text());
            QCOMPARE(view_->Text(), text);
            QVERIFY(++portions <= 3);
        }
        QCOMPARE(portions, 3);
        QCOMPARE(memo_->document()->blockCount(), total + 1 + (fromFile ? 3 : 0));
        QCOMPARE(memo_->document()->firstBlock().text(), QStringLiteral("0 строка журнала"));
    }

private:
    int LongestParagraph() const {
        int most = 0;
        for (QTextBlock block = memo_->document()->firstBlock(); block.isValid();
             block = block.next())
            most = std::max(most, block.length() - 1);
        return most;
    }

    std::unique_ptr<QPlainTextEdit> memo_;
    std::unique_ptr<MemoLogView> view_;
};

QTEST_MAIN(TestMemoLogView)
#include "test_memo_log_view.moc"
