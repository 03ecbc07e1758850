#include "platform/widgets/navigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include "platform/dataset/dataset.h"

namespace qv {

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    struct Def {
        Button b;
        QStyle::StandardPixmap icon;
        const char* text;
        const char* tip;
    } defs[] = {
        {First, QStyle::SP_MediaSkipBackward, "|<", "First record"},
        {Prior, QStyle::SP_MediaSeekBackward, "<", "Prior record"},
        {Next, QStyle::SP_MediaSeekForward, ">", "Next record"},
        {Last, QStyle::SP_MediaSkipForward, ">|", "Last record"},
        {Insert, QStyle::SP_FileDialogNewFolder, "+", "Insert record"},
        {Delete, QStyle::SP_TrashIcon, "-", "Delete record"},
    };
    for (const Def& d : defs) {
        auto* t = new QToolButton(this);
        t->setObjectName(QStringLiteral("nav%1").arg(int(d.b)));
        t->setText(QString::fromLatin1(d.text));
        t->setIcon(style()->standardIcon(d.icon));
        t->setToolTip(QString::fromLatin1(d.tip));
        t->setAutoRaise(true);
        connect(t, &QToolButton::clicked, this, [this, b = d.b] { click(b); });
        lay->addWidget(t);
        buttons_[d.b] = t;
    }
    lay->addStretch(1);
    updateButtons();
}

void Navigator::setDataSet(DataSet* ds) {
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
    for (Button b : {First, Prior, Next, Last, Delete}) buttons_[b]->setEnabled(rows);
    buttons_[Insert]->setEnabled(true);
}

void Navigator::click(Button b) {
    bool abort = false;
    emit beforeAction(b, &abort);
    if (abort) return;
    if (ds_ && ds_->isOpen()) {
        switch (b) {
        case First: ds_->first(); break;
        case Prior: ds_->prior(); break;
        case Next: ds_->next(); break;
        case Last: ds_->last(); break;
        case Insert: ds_->insert(); break;
        case Delete: ds_->remove(); break;
        }
    }
    emit clicked(b);
}

}  // namespace qv
