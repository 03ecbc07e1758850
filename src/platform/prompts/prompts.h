#pragma once
// Every message box and confirmation of the program goes through this interface, so the
// plain classes below the windows show none themselves and tests can answer them.

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace qv {

enum class Answer { Yes, No, Cancel, Ok };

enum Buttons { YesNo = 0, YesNoCancel = 1, OkCancel = 2 };

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void message(const QString& text) = 0;
    virtual Answer confirm(const QString& text, Buttons buttons = YesNo) = 0;
};

// QMessageBox, parented to the active window.
class QtPrompts : public Prompts {
public:
    void message(const QString& text) override;
    Answer confirm(const QString& text, Buttons buttons = YesNo) override;
};

// For tests: records every text; answers questions from a queue. A question with no queued
// answer is a failure of the test (reported through onUnexpected, answered No).
class ScriptedPrompts : public Prompts {
public:
    void message(const QString& text) override;
    Answer confirm(const QString& text, Buttons buttons = YesNo) override;

    void answer(Answer a) { answers.push_back(a); }
    void clear() { messages.clear(); questions.clear(); all.clear(); answers.clear(); unexpected.clear(); }

    QStringList messages;   // plain messages in order
    QStringList questions;  // confirmations in order
    QStringList all;        // both, in order
    std::deque<Answer> answers;
    QStringList unexpected;
    std::function<void(const QString&)> onUnexpected;
};

// The program's prompts; QtPrompts unless a test installed another.
Prompts& prompts();
void setPrompts(Prompts* p);  // nullptr restores the Qt version

}  // namespace qv

namespace qv {
// Busy cursor for the length of a scope (long work on the one UI thread).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
}  // namespace qv
