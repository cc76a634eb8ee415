#pragma once
// The real main window for a benchmark: offscreen, in a temporary working folder whose ports
// folder, holding no port, keeps the start-up probe off the machine's own serial ports.
#include "app/AppSetup.h"
#include "app/Unit1.h"
#include "model/RunState.h"
#include "platform/SerialLinux.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace zumir::bench {

// Set before the application object and the window exist.
struct BenchEnvironment {
    QTemporaryDir work;
    BenchEnvironment() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir(work.path()).mkpath(QStringLiteral("config/zumir/ports"));
        // An empty ports folder counts as none: a placeholder keeps this one in force.
        QFile(work.filePath(QStringLiteral("config/zumir/ports/placeholder")))
            .open(QIODevice::WriteOnly);
        qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("config")).toUtf8());
        QDir::setCurrent(work.path());
    }
};

class BenchWindow : private BenchEnvironment {
public:
    BenchWindow(int& argc, char** argv) : app_(argc, argv) {
        SetUpApplication();
        form_ = std::make_unique<TForm1>(state_, serial_);
        form_->show();
        QApplication::processEvents();
    }
    TForm1& Form() { return *form_; }

private:
    QApplication app_;
    LinuxSerialSystem serial_;
    RunState state_;
    std::unique_ptr<TForm1> form_;
};

} // namespace zumir::bench
