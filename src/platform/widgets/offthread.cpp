/*
 * Runs a callback on one shared worker thread and blocks the caller until it ends: first a quiet
 * wait, then a local event loop that polls for the end every 100 ms and reports elapsed time.
 */
#include "platform/widgets/offthread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <future>

namespace qv {

namespace {

QThreadPool& pool() {
    // Created once and never freed; one thread makes calls run one after another, each on a 64 MiB
    // stack.
    static QThreadPool* p = [] {
        auto* tp = new QThreadPool;
        tp->setMaxThreadCount(1);
        tp->setStackSize(64u << 20);
        tp->setExpiryTimeout(30000);
        return tp;
    }();
    return *p;
}

}  // namespace

void RunOffThread(const std::function<void()>& work, const OffThreadWait& how) {
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    QElapsedTimer since;
    since.start();
    pool().start([&work, &finished] {
        // Exceptions are swallowed so set_value always runs; the captured references stay valid
        // because the caller waits on done before returning.
        try {
            work();
        } catch (...) {
        }
        finished.set_value();
    });
    if (done.wait_for(std::chrono::milliseconds(how.quietMs)) == std::future_status::ready) return;
    if (how.slow) how.slow();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
            loop.quit();
        else if (how.tick)
            how.tick(since.elapsed());
    });
    poll.start();
    if (how.tick) how.tick(since.elapsed());
    loop.exec();
    done.wait();
}

}  // namespace qv
