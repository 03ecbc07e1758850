/*
 * Implements the prompts interface with modal QMessageBox dialogs parented to the active window.
 * installWidgetPrompts makes a static QtPrompts the default prompts and routes the busy indication
 * to the application's override-cursor stack, pushing a wait cursor when busy and popping it when
 * not.
 */
#include "platform/prompts/qtprompts.h"

#include <QApplication>
#include <QMessageBox>

namespace qv {

void QtPrompts::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorvane"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The arrow is pushed onto the override-cursor stack and popped after exec, so an enclosing
    // busy cursor comes back once the box closes.
    QApplication::setOverrideCursor(Qt::ArrowCursor);  // readable even under a busy cursor
    box.exec();
    QApplication::restoreOverrideCursor();
}

// Yes and No are the base set, YesNoCancel adds Cancel, and OkCancel replaces the set, so Ok and
// Yes never appear together.
Answer QtPrompts::confirm(const QString& text, Buttons buttons) {
    QMessageBox::StandardButtons b = QMessageBox::Yes | QMessageBox::No;
    if (buttons == YesNoCancel) b |= QMessageBox::Cancel;
    if (buttons == OkCancel) b = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, b,
                    QApplication::activeWindow());
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    QApplication::restoreOverrideCursor();
    switch (r) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    // Any other exec result, No included, maps to Answer::No.
    default: return Answer::No;
    }
}

void installWidgetPrompts() {
    // A function-local static, so the pointer given to setDefaultPrompts stays valid for the rest
    // of the program.
    static QtPrompts qt;
    setDefaultPrompts(&qt);
    BusyCursor::setIndicator([](bool busy) {
        // Without an application object the indicator does nothing rather than touch the cursor
        // stack.
        if (!qApp) return;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

}  // namespace qv
