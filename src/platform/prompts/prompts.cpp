#include "platform/prompts/prompts.h"

#include <cstdio>

namespace qv {

namespace {
StderrPrompts g_stderr;
Prompts* g_default = &g_stderr;
Prompts* g_current = nullptr;
std::function<void(bool)>& indicator() {
    static std::function<void(bool)> f;
    return f;
}
}  // namespace

Prompts& prompts() { return g_current ? *g_current : *g_default; }
void setPrompts(Prompts* p) { g_current = p; }
void setDefaultPrompts(Prompts* p) { g_default = p ? p : &g_stderr; }

void StderrPrompts::message(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

Answer StderrPrompts::confirm(const QString& text, Buttons buttons) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return buttons == YesNo ? Answer::No : Answer::Cancel;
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

BusyCursor::BusyCursor() {
    if (indicator()) indicator()(true);
}
BusyCursor::~BusyCursor() {
    if (indicator()) indicator()(false);
}
void BusyCursor::setIndicator(std::function<void(bool)> f) { indicator() = std::move(f); }

}  // namespace qv
