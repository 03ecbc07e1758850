#pragma once
// The report's preview: a modal window over QPrintPreviewWidget with page navigation, zoom,
// printing through the system print dialog and the exports. Export file names are asked
// for with the report's name as default, in the folder the caller gives (the run folder).

#include "platform/report/prepared.h"
#include "platform/report/render.h"
#include "platform/report/report.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace Ui { class ReportPreview; }

namespace qv::report {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(const PreparedReport& report, const QString& folder, QWidget* parent = nullptr);
    ~ReportPreview() override;

    Ui::ReportPreview* ui;
    QPrintPreviewWidget* previewWidget() const;
    int currentPage() const;
    int pageCount() const;
    QString defaultPath(ExportFormat f) const;

    // Asks for the export file name (empty: cancelled). A file dialog unless replaced.
    std::function<QString(ExportFormat, const QString& defaultPath)> askFileName;

    // Asks for a file name and writes the export; failures go to the prompts.
    bool exportAs(ExportFormat f);

    // What a report command does last: loads the template at path into report (whose data
    // sets and variables are bound already), prepares it and shows the preview modally,
    // with exports offered in folder. A failure is shown through the prompts and no preview
    // opens. True when the preview was shown.
    static bool showReport(Report& report, const QString& path, const QString& folder,
                           QWidget* parent = nullptr);

public slots:
    void btfirstClick();
    void btpriorClick();
    void btnextClick();
    void btlastClick();
    void edpageChange(int page);
    void btzoominClick();
    void btzoomoutClick();
    void btfitwidthClick();
    void btfitpageClick();
    void btprintClick();
    void btpdfClick() { exportAs(ExportFormat::Pdf); }
    void btcsvClick() { exportAs(ExportFormat::Csv); }
    void bttextClick() { exportAs(ExportFormat::Text); }
    void btxlsxClick() { exportAs(ExportFormat::Xlsx); }
    void btodtClick() { exportAs(ExportFormat::Odt); }

private slots:
    void paintRequested(QPrinter* printer);
    void previewChanged();

private:
    const PreparedReport& report_;
    QString folder_;
};

}  // namespace qv::report
