// libFuzzer target: any bytes as a report template, parsed, prepared over a few rows in
// memory, laid out as text and drawn on a small image. Crashes, sanitizer reports, hangs
// and runaway memory are findings; a template refused with an error is not.
#include "platform/report/render.h"
#include "platform/report/report.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

namespace {
QGuiApplication* app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    using namespace qv::report;
    Report r;
    if (!r.loadFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), "fuzz.fr3")) {
        if (r.error().text.isEmpty()) abort();  // a refusal must say why
        return 0;
    }
    MemoryCursor ds({"A", "B", "C"}, {{"x", 1.5, QVariant()}, {"x", -2, "long text to wrap around"}, {"y", 1e300, "z"}});
    MemoryCursor other({"A", "N"}, {{"only", 7}});
    r.bind("ds", &ds);
    r.bind("other", &other);
    r.setVariable("v", "value");
    r.setVariable("n", 3);
    if (!r.prepare()) {
        if (r.error().text.isEmpty()) abort();
        return 0;
    }
    const PreparedReport& p = r.prepared();
    (void)reportText(p);
    if (!p.pages.empty()) {
        QImage img(40, 56, QImage::Format_RGB32);
        img.setDotsPerMeterX(200);  // about 5 dpi: cheap to draw, same code paths
        img.setDotsPerMeterY(200);
        QPainter painter(&img);
        renderPage(painter, p, 0);
    }
    return 0;
}
