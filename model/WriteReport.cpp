/*
 * Builds the HTML record of one write to a console. The heading lines are collected and joined
 * first; then comes one of three middles: the reason why the changes are unknown, a sentence that
 * nothing changed, or a table of the changes. The outcome of the read-back check closes the page.
 * Free texts from the report pass through Escaped on their way into the markup.
 */
#include "model/WriteReport.h"

#include <QStringList>
#include <algorithm>

namespace zumir {
namespace {

QString Escaped(const QString& text) {
    // A name such as "A<B" then shows as typed instead of opening a tag.
    return text.toHtmlEscaped();
}

// A value as DiffChangeText shows it: a name quoted, the dash of an absent row not.
QString ValueText(const DiffChange& change, const QString& value, bool absent) {
    return change.named && !absent ? QStringLiteral("«%1»").arg(value) : value;
}

} // namespace

QString ReadBackCheckText(ReadBackCheck check) {
    switch (check) {
    case ReadBackCheck::Passed:
        return QStringLiteral("проверка пройдена");
    case ReadBackCheck::Failed:
        return QStringLiteral("проверка не пройдена");
    case ReadBackCheck::NotDone:
        return QStringLiteral("проверка не выполнена");
    }
    // Reached only by a value outside the three cases, which gives an empty text.
    return {};
}

QString WriteReportHtml(const WriteReport& report) {
    const QString title = QStringLiteral("Отчёт о записи пульта");
    QStringList lines;
    lines << QStringLiteral("Объект: ") +
                 (report.site.isEmpty() ? QStringLiteral("—") : Escaped(report.site));
    // Any number but 2 is named as the first console.
    lines << QStringLiteral("Пульт: ") +
                 (report.console == 2 ? QStringLiteral("второй") : QStringLiteral("первый"));
    lines << QStringLiteral("Дата и время: ") +
                 Escaped(report.at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    lines << QStringLiteral("Техник: ") + Escaped(report.technician);
    lines << QStringLiteral("Порт: ") + Escaped(report.port);

    QString html;
    html += QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + title +
            QStringLiteral("</title></head><body>\n");
    html += QStringLiteral("<h3>") + title + QStringLiteral("</h3>\n");
    // The values were escaped one by one before this join; escaping the joined text would print
    // the line breaks as words.
    html += QStringLiteral("<p>") + lines.join(QStringLiteral("<br>\n")) + QStringLiteral("</p>\n");

    const auto total = static_cast<qsizetype>(report.changes.size());
    // Asked before the total, because an empty list beside a stated reason must not read as
    // "nothing changed".
    if (!report.changesUnknown.isEmpty()) {
        html += QStringLiteral("<p>Изменения неизвестны: ") + Escaped(report.changesUnknown) +
                QStringLiteral(".</p>\n");
    } else if (total == 0) {
        html += QStringLiteral("<p>Изменений нет: записана та же конфигурация.</p>\n");
    } else {
        // The caption gives the full total, so it stays right when the table below is cut short.
        html += QStringLiteral("<p>Изменения (%1):</p>\n").arg(total);
        html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
                               "<thead><tr><th>Строка</th><th>Поле</th><th>Было</th><th></th>"
                               "<th>Стало</th></tr></thead>\n");
        // One page: the rest are counted.
        const qsizetype shown = std::min<qsizetype>(total, kReportChangeRows);
        for (qsizetype i = 0; i < shown; ++i) {
            const DiffChange& change = report.changes[static_cast<std::size_t>(i)];
            // All four texts go into a single arg call, which fills the places in one pass. With
            // chained calls a name that holds "%4" would itself be taken for a place. Row 0 leaves
            // the first cell empty.
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>→</td><td>%4</td>"
                                   "</tr>\n")
                        .arg(change.row == 0 ? QString() : QString::number(change.row),
                             Escaped(change.field),
                             Escaped(ValueText(change, change.from, change.fromAbsent)),
                             Escaped(ValueText(change, change.to, change.toAbsent)));
        }
        html += QStringLiteral("</table>\n");
        if (shown < total)
            html += QStringLiteral("<p>… и ещё %1</p>\n").arg(total - shown);
    }
    html += QStringLiteral("<p>Проверка чтением после записи: <b>") +
            ReadBackCheckText(report.check) + QStringLiteral("</b></p>\n");
    html += QStringLiteral("</body></html>\n");
    return html;
}

} // namespace zumir
