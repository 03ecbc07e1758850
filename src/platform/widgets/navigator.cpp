/*
 * Builds a row of tool buttons from a list of kinds and drives a data set with them. build()
 * recreates the buttons and layout, setDataSet() connects the set's rowChanged and reset signals
 * to updateButtons(), and click() runs one action between the beforeAction and clicked signals.
 * buttons_ is indexed by kind and holds nullptr for kinds not shown.
 */
#include "platform/widgets/navigator.h"

#include <QHBoxLayout>
#include <QMetaEnum>
#include <QStyle>
#include <QToolButton>

#include "platform/dataset/dataset.h"

namespace qv {

namespace {

// Icon, short text (read only by the numbered buttons) and tooltip of one kind; kLooks is indexed
// by the Button value, so its rows must follow the enum's order.
struct Look {
    QStyle::StandardPixmap icon;
    const char* text;
    const char* tip;
};

// By kind. The numbered (plant) buttons draw Delete as a bin instead.
const Look kLooks[] = {
    {QStyle::SP_MediaSkipBackward, "|<", "First record"},
    {QStyle::SP_MediaSeekBackward, "<", "Prior record"},
    {QStyle::SP_MediaSeekForward, ">", "Next record"},
    {QStyle::SP_MediaSkipForward, ">|", "Last record"},
    {QStyle::SP_FileDialogNewFolder, "+", "Insert record"},
    {QStyle::SP_DialogDiscardButton, "-", "Delete record"},
    {QStyle::SP_FileDialogDetailedView, nullptr, "Edit record"},
    {QStyle::SP_DialogApplyButton, nullptr, "Post edit"},
    {QStyle::SP_BrowserReload, nullptr, "Refresh data"},
};

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    build({First, Prior, Next, Last, Insert, Delete}, true);
    updateButtons();
}

void Navigator::setButtons(const QList<Button>& kinds) {
    build(kinds, false);
    if (ds_) updateButtons();
}

void Navigator::build(const QList<Button>& kinds, bool numbered) {
    // The old buttons are deleted and their slots cleared before the old layout goes: button(b)
    // then gives nullptr for kinds no longer shown, and the new layout can be installed, since a
    // QWidget holds only one layout.
    for (QToolButton*& t : buttons_) {
        delete t;
        t = nullptr;
    }
    delete layout();
    kinds_ = kinds;
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(numbered ? 2 : 0);
    const QMetaEnum names = QMetaEnum::fromType<Button>();
    for (Button b : kinds) {
        const Look& look = kLooks[b];
        auto* t = new QToolButton(this);
        if (numbered) {
            t->setObjectName(QStringLiteral("nav%1").arg(int(b)));
            t->setText(QString::fromLatin1(look.text));
        } else {
            t->setObjectName(QStringLiteral("nav") + QLatin1String(names.valueToKey(b)));
        }
        // Numbered Delete buttons draw the trash icon in place of their kLooks icon.
        t->setIcon(style()->standardIcon(numbered && b == Delete ? QStyle::SP_TrashIcon : look.icon));
        t->setToolTip(QString::fromLatin1(look.tip));
        t->setAutoRaise(true);
        connect(t, &QToolButton::clicked, this, [this, b] { click(b); });
        lay->addWidget(t);
        buttons_[b] = t;
    }
    lay->addStretch(1);
}

void Navigator::setDataSet(DataSet* ds) {
    // Drops every connection from the old set to this navigator so its signals no longer update
    // these buttons.
    if (ds_) disconnect(ds_, nullptr, this, nullptr);
    ds_ = ds;
    if (ds_) {
        connect(ds_, &DataSet::rowChanged, this, &Navigator::updateButtons);
        connect(ds_, &DataSet::reset, this, &Navigator::updateButtons);
    }
    updateButtons();
}

void Navigator::updateButtons() {
    const bool rows = ds_ && ds_->isOpen() && ds_->rowCount() > 0;
    for (Button b : kinds_) {
        // Insert, Post and Refresh stay enabled without rows; the others need an open set with at
        // least one row, so an empty set leaves only those three enabled.
        const bool needsRow = b != Insert && b != Post && b != Refresh;
        buttons_[b]->setEnabled(rows || !needsRow);
    }
}

void Navigator::click(Button b) {
    bool abort = false;
    emit beforeAction(b, &abort);
    if (abort) return;
    // Without an open data set no action runs, but clicked is still emitted so the owner can act.
    if (ds_ && ds_->isOpen()) {
        switch (b) {
        case First: ds_->first(); break;
        case Prior: ds_->prior(); break;
        case Next: ds_->next(); break;
        case Last: ds_->last(); break;
        case Insert: ds_->insert(); break;
        case Delete: ds_->remove(); break;
        case Edit: ds_->edit(); break;
        case Post: ds_->post(); break;
        case Refresh: ds_->refresh(); break;
        }
    }
    emit clicked(b);
}

}  // namespace qv
