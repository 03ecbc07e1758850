#pragma once
// Small helpers for driving windows in tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

#include "platform/prompts/prompts.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (int i = 0; i < l.size(); ++i) *os << (i ? ",\n  \"" : "\"") << l[i].toStdString() << '"';
    *os << "}";
}

namespace qvtest {

// Acts on modal dialogs in the order they open: each handler runs once, on the next modal
// widget that appears. Handlers that are never used fail the test at destruction.
class ModalDriver {
public:
    ModalDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ~ModalDriver() {
        timer_.stop();
        EXPECT_TRUE(handlers_.empty()) << handlers_.size() << " expected dialog(s) never opened";
    }
    void then(std::function<void(QWidget*)> h) { handlers_.push_back(std::move(h)); }

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || handlers_.empty()) {
            if (!w) last_ = nullptr;
            return;
        }
        last_ = w;
        auto h = std::move(handlers_.front());
        handlers_.pop_front();
        h(w);
    }
    QTimer timer_;
    std::deque<std::function<void(QWidget*)>> handlers_;
    QWidget* last_ = nullptr;
};

// Installs scripted prompts for the length of a test; unexpected questions fail it.
struct PromptScope {
    qv::ScriptedPrompts p;
    PromptScope() {
        p.onUnexpected = [](const QString& q) { ADD_FAILURE() << "unexpected question: " << q.toStdString(); };
        qv::setPrompts(&p);
    }
    ~PromptScope() { qv::setPrompts(nullptr); }
};

}  // namespace qvtest
