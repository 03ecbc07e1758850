#include "platform/prompts/prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace qv {

namespace {
QtPrompts g_qt;
Prompts* g_current = &g_qt;
}  // namespace

Prompts& prompts() { return *g_current; }
void setPrompts(Prompts* p) { g_current = p ? p : &g_qt; }

void QtPrompts::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorvane"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    QApplication::setOverrideCursor(Qt::ArrowCursor);  // readable even under a busy cursor
    box.exec();
    QApplication::restoreOverrideCursor();
}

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
    default: return Answer::No;
    }
}

void ScriptedPrompts::message(const QString& text) {
    messages << text;
    all << text;
}

Answer ScriptedPrompts::confirm(const QString& text, Buttons) {
    questions << text;
    all << text;
    if (answers.empty()) {
        unexpected << text;
        if (onUnexpected) onUnexpected(text);
        return Answer::No;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

}  // namespace qv

namespace qv {
BusyCursor::BusyCursor() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}
BusyCursor::~BusyCursor() {
    if (qApp) QApplication::restoreOverrideCursor();
}
}  // namespace qv
