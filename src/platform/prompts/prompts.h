#pragma once
// Every message box and confirmation of the program goes through this interface, so the
// plain classes below the windows show none themselves and tests can answer them. This
// part needs Qt Core only; the message-box version lives in qtprompts.h, which the program
// installs at start.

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

// Without a window: messages go to standard error and every question is answered with the
// cautious choice (No, or Cancel where it is offered), so nothing is changed unasked.
class StderrPrompts : public Prompts {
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

// The program's prompts: the one a test or the command line set, else the default.
Prompts& prompts();
void setPrompts(Prompts* p);         // nullptr restores the default
void setDefaultPrompts(Prompts* p);  // the default; nullptr = StderrPrompts

// Busy indication for the length of a scope (long work on the one UI thread). What it shows
// is installed by the windows layer (the wait cursor); below the windows it does nothing.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // begin(true) when work starts, begin(false) when it ends; nested scopes nest the calls.
    static void setIndicator(std::function<void(bool)> indicator);
};

}  // namespace qv
