#pragma once
// The command line's prompts: messages go to standard error; a question is answered Yes
// only when the user gave the flag that answers it in advance (e.g. --replace), otherwise
// its text is written and the question counts as refused, so the command can fail with it.

#include <QStringList>

#include "platform/prompts/prompts.h"

namespace qv {

class CliPrompts : public Prompts {
public:
    explicit CliPrompts(bool answerYes = false) : answerYes_(answerYes) {}
    void message(const QString& text) override;
    Answer confirm(const QString& text, Buttons buttons = YesNo) override;

    void setAnswerYes(bool yes) { answerYes_ = yes; }
    // Questions that were asked without the flag that answers them, in order.
    const QStringList& refused() const { return refused_; }
    // Every message and question written, in order.
    const QStringList& written() const { return written_; }

private:
    bool answerYes_ = false;
    QStringList refused_;
    QStringList written_;
};

}  // namespace qv
