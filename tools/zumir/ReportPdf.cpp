/*
 * Tells from the raw arguments whether a run makes a report, and lays the report's HTML out as a
 * PDF in memory, which goes to the target file only once it is complete.
 */
#include "ReportPdf.h"

#include "CliArguments.h"

#include "platform/SafeReplace.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cerrno>

namespace zumir::cli {

bool NeedsTextLayout(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedArguments parsed = ParseArguments(arguments);
    return parsed.usageError.isEmpty() && parsed.command.kind == CommandKind::Report;
}

Outcome<> WriteReportPdf(const QString& html, const QString& path) {
    // The cast also gives null when no application object exists, so both cases fail before any
    // layout.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Failure{ENOTSUP, path};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block destroys the document and the writer before the buffer is read, so that
        // nothing of the PDF is still to be written by then.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(QStringLiteral("Отчёт о записи пульта"));
        writer.setCreator(QStringLiteral("zumir"));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
    }
    const QByteArray pdf = buffer.data();
    if (pdf.isEmpty())
        return Failure{EIO, path};
    if (const int failed = SafeReplace(path, [&](const ByteSink& sink) { sink(pdf); }))
        return Failure{failed, path};
    return {};
}

} // namespace zumir::cli
