#pragma once
// The report of a write as a PDF file, made without a display: the document is laid out by the
// toolkit's text engine under a platform that needs none (TextLayoutPlatform), which main()
// starts for `zumir report` alone (every other command stays free of the display libraries'
// start-up).
#include "platform/Outcome.h"

#include <QString>
#include <QStringList>

namespace zumir::cli {

// Whether the command line is one that needs the text layout's platform (`zumir report`): asked of
// main()'s own argv, before any application object exists (which the UTF-16 command line of
// Windows needs). The command's name and the options are ASCII, which every code page keeps.
bool NeedsTextLayout(int argc, char* argv[]);

// Lays out html on A4 pages and writes the PDF to path by a safe replace. Needs the
// QGuiApplication that main() makes for NeedsTextLayout. The failure has the errno value of the
// step that failed.
Outcome<> WriteReportPdf(const QString& html, const QString& path);

} // namespace zumir::cli
