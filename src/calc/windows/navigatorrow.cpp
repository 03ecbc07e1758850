#include "calc/windows/navigatorrow.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace qv {

// Builds a row of auto-raise tool buttons in a new horizontal layout on host and returns them in
// kinds order. Each kind's icon, object name and tip come from a table indexed by the NavKind
// value, so the table must follow the enum's order.
QList<QToolButton*> AddNavigatorRow(QWidget* host, const QList<NavKind>& kinds, std::function<void(int)> clicked) {
    struct Look {
        QStyle::StandardPixmap icon;
        const char* name;
        const char* tip;
    };
    static const Look looks[] = {
        {QStyle::SP_MediaSkipBackward, "navFirst", "First record"},
        {QStyle::SP_MediaSeekBackward, "navPrior", "Prior record"},
        {QStyle::SP_MediaSeekForward, "navNext", "Next record"},
        {QStyle::SP_MediaSkipForward, "navLast", "Last record"},
        {QStyle::SP_FileDialogNewFolder, "navInsert", "Insert record"},
        {QStyle::SP_DialogDiscardButton, "navDelete", "Delete record"},
        {QStyle::SP_FileDialogDetailedView, "navEdit", "Edit record"},
        {QStyle::SP_DialogApplyButton, "navPost", "Post edit"},
        {QStyle::SP_BrowserReload, "navRefresh", "Refresh data"},
    };
    // Constructing the layout with host installs it there, which Qt does only while host has no
    // layout.
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QToolButton*> buttons;
    for (int i = 0; i < kinds.size(); ++i) {
        const Look& look = looks[int(kinds[i])];
        auto* b = new QToolButton(host);
        b->setObjectName(QLatin1String(look.name));
        b->setIcon(host->style()->standardIcon(look.icon));
        b->setToolTip(QLatin1String(look.tip));
        b->setAutoRaise(true);
        layout->addWidget(b);
        // i is captured by value, so clicked gets the button's position in kinds, not its NavKind;
        // host as context ends the connection when host is deleted.
        QObject::connect(b, &QToolButton::clicked, host, [clicked, i] { clicked(i); });
        buttons << b;
    }
    // The stretch keeps the buttons packed at the left.
    layout->addStretch();
    return buttons;
}

}  // namespace qv
