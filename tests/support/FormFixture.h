#pragma once
// Window tests: a fresh run state, a real TForm1 in its own working directory, and the error box
// driven from the test.
#include "app/Unit1.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <functional>
#include <memory>

namespace zumir::test {

// Zeroes the run-long state (image, row types, cells, selection) as at program start.
void ResetRunState();

// Runs action; an error box that opens meanwhile is read and closed with its OK button.
// Returns the box's message, or a null QString when no box opened.
QString CaptureErrorBox(const std::function<void()>& action);

// Runs action; the first modal dialog that opens meanwhile is handed to respond (which must
// close it, for example by accepting a file dialog).
void RespondToModal(const std::function<void()>& action, const std::function<void(QWidget*)>& respond);

struct FormFixture {
    ScopedWorkDir workDir;
    std::unique_ptr<TForm1> form;
    // Error box message of the start-up sequence, null when none showed.
    QString startupError;

    // Resets the run state, creates the window (start-up runs) and shows it.
    explicit FormFixture(bool show = true);
    ~FormFixture();
};

} // namespace zumir::test
