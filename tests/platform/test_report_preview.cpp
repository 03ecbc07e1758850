// The preview window: pages, navigation, and exports asked for by name in the run folder.
#include <gtest/gtest.h>

#include "platform/prompts/prompts.h"
#include "platform/report/reportpreview.h"
#include "platform/report/report.h"
#include "ui_reportpreview.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace qv::report;

TEST(ReportPreview, PagesNavigationAndExports) {
    QByteArray xml = R"(<report name="Source Emissions">
      <masterdata height="20" dataset="ds"><text w="50">[ds."N"]</text></masterdata>
      <pagefooter height="5"><text w="50">[Page#]/[TotalPages#]</text></pagefooter></report>)";
    Report r;
    ASSERT_TRUE(r.loadFromData(xml, "source_detail.fr3"));
    MemoryCursor ds({"N"}, {});
    for (int i = 0; i < 40; ++i) ds.addRow({i});
    r.bind("ds", &ds);
    ASSERT_TRUE(r.prepare());
    const int pages = int(r.prepared().pages.size());
    ASSERT_GT(pages, 2);

    QTemporaryDir dir;
    ReportPreview pv(r.prepared(), dir.path());
    EXPECT_TRUE(pv.isModal());
    EXPECT_EQ(pv.windowTitle(), "Source Emissions");
    pv.previewWidget()->updatePreview();
    EXPECT_EQ(pv.pageCount(), pages);
    pv.btlastClick();
    EXPECT_EQ(pv.currentPage(), pages);
    EXPECT_EQ(pv.ui->edpage->value(), pages);
    pv.btpriorClick();
    EXPECT_EQ(pv.currentPage(), pages - 1);
    pv.btfirstClick();
    pv.btnextClick();
    EXPECT_EQ(pv.currentPage(), 2);
    const qreal z = pv.previewWidget()->zoomFactor();
    pv.btzoominClick();
    EXPECT_GT(pv.previewWidget()->zoomFactor(), z);

    // Each export asks with the report's name in the given folder.
    QStringList asked;
    pv.askFileName = [&](ExportFormat, const QString& def) { asked << def; return def; };
    pv.btpdfClick();
    pv.btcsvClick();
    pv.bttextClick();
    pv.btxlsxClick();
    pv.btodtClick();
    const QStringList expected = {"pdf", "csv", "txt", "xlsx", "odt"};
    ASSERT_EQ(asked.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(asked[i], dir.filePath("Source Emissions." + expected[i]));
        EXPECT_GT(QFileInfo(asked[i]).size(), 0) << asked[i].toStdString();
    }

    // Cancelled: nothing written, nothing said. A failure: its message, the window stays.
    qv::ScriptedPrompts prompts;
    qv::setPrompts(&prompts);
    pv.askFileName = [](ExportFormat, const QString&) { return QString(); };
    EXPECT_FALSE(pv.exportAs(ExportFormat::Csv));
    pv.askFileName = [&](ExportFormat, const QString&) { return dir.filePath("no/such/dir/x.csv"); };
    EXPECT_FALSE(pv.exportAs(ExportFormat::Csv));
    qv::setPrompts(nullptr);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Cannot write")) << prompts.messages[0].toStdString();
}

TEST(ReportPreview, ShowReportOpensThePreviewOrSaysWhyNot) {
    qv::ScriptedPrompts prompts;
    qv::setPrompts(&prompts);
    QTemporaryDir dir;
    MemoryCursor ds({"N"}, {{1}});

    // Missing template, broken XML, unknown field: a message each, no window.
    {
        QFile f(dir.filePath("broken.fr3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report>\n  <masterdata dataset=\"ds\">\n</report>\n");
    }
    {
        QFile f(dir.filePath("field.fr3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report><masterdata dataset=\"ds\"><text>[ds.\"NOPE\"]</text></masterdata></report>");
    }
    int opened = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) { ++opened; w->accept(); }
    });
    watch.start(20);
    for (const char* name : {"missing.fr3", "broken.fr3", "field.fr3"}) {
        Report r;
        r.bind("ds", &ds);
        EXPECT_FALSE(ReportPreview::showReport(r, dir.filePath(name), dir.path()));
    }
    ASSERT_EQ(prompts.messages.size(), 3);
    EXPECT_EQ(prompts.messages[0], dir.filePath("missing.fr3") + ": The report template does not exist");
    EXPECT_TRUE(prompts.messages[1].startsWith(dir.filePath("broken.fr3") + ", line 3, column ")) << prompts.messages[1].toStdString();
    EXPECT_TRUE(prompts.messages[2].endsWith("Unknown field \"NOPE\" in data set \"ds\"")) << prompts.messages[2].toStdString();

    // A sound template: the preview opens (and is closed by the timer).
    {
        QFile f(dir.filePath("good.fr3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report><masterdata dataset=\"ds\"><text>[ds.\"N\"]</text></masterdata></report>");
    }
    Report r;
    r.bind("ds", &ds);
    EXPECT_TRUE(ReportPreview::showReport(r, dir.filePath("good.fr3"), dir.path()));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prompts.messages.size(), 3);
    qv::setPrompts(nullptr);
}
