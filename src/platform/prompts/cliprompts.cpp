#include "platform/prompts/cliprompts.h"

#include <cstdio>

namespace qv {

void CliPrompts::message(const QString& text) {
    written_ << text;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

Answer CliPrompts::confirm(const QString& text, Buttons buttons) {
    written_ << text;
    if (answerYes_) return buttons == OkCancel ? Answer::Ok : Answer::Yes;
    refused_ << text;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return buttons == YesNo ? Answer::No : Answer::Cancel;
}

}  // namespace qv
