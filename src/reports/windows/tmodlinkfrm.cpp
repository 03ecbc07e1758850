#include "reports/windows/tmodlinkfrm.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/prompts/prompts.h"

namespace qv {

namespace {

QLineEdit* addRow(QGridLayout* g, int row, const QString& label, const QString& name, QWidget* parent) {
    auto* l = new QLabel(label, parent);
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    l->setBuddy(e);
    g->addWidget(l, row, 0);
    g->addWidget(e, row, 1);
    return e;
}

void addBrowse(QGridLayout* g, int row, QLineEdit* e, QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(e->objectName() + QStringLiteral("_browse"));
    b->setAutoDefault(false);
    b->setToolTip(QStringLiteral("Choose the database file"));
    QObject::connect(b, &QPushButton::clicked, parent, [e, parent] {
        const QString f = QFileDialog::getOpenFileName(parent, QStringLiteral("Database"), e->text(),
                                                       QStringLiteral("SQLite databases (*.s3db *.db *.sqlite);;All files (*)"));
        if (!f.isEmpty()) e->setText(f);
    });
    g->addWidget(b, row, 2);
}

}  // namespace

Tmodlinkfrm::Tmodlinkfrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("modlinkfrm"));
    setWindowTitle(QStringLiteral("Model Link"));
    auto* g = new QGridLayout(this);
    edrlink = addRow(g, 0, QStringLiteral("Kestrum database Link"), QStringLiteral("edrlink"), this);
    addBrowse(g, 0, edrlink, this);
    edrid = addRow(g, 1, QStringLiteral("Run ID"), QStringLiteral("edrid"), this);
    edplink = addRow(g, 2, QStringLiteral("Plant database Link"), QStringLiteral("edplink"), this);
    addBrowse(g, 2, edplink, this);
    edpname = addRow(g, 3, QStringLiteral("Plant NAME"), QStringLiteral("edpname"), this);
    edrlink->setMinimumWidth(360);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btcancel = new QPushButton(QStringLiteral("Cancel"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btcancel);
    g->addLayout(buttons, 4, 0, 1, 3);
    connect(btOK, &QPushButton::clicked, this, &Tmodlinkfrm::btOKClick);
    connect(btcancel, &QPushButton::clicked, this, &Tmodlinkfrm::btcancelClick);
}

void Tmodlinkfrm::btOKClick() {
    // The paths are checked as given: "/" is the separator here.
    auto fileMissing = [](const QLineEdit* e) {
        const QFileInfo f(e->text().trimmed());
        if (f.exists() && f.isFile()) return false;
        prompts().message(QStringLiteral("No such File!"));
        prompts().message(QStringLiteral("PLease enter a valid path"));
        return true;
    };
    if (edrlink->text().trimmed().isEmpty()) {
        prompts().message(QStringLiteral("Enter a valid path for the Kestrum database"));
        return;
    }
    if (fileMissing(edrlink)) return;
    if (edrid->text().trimmed().isEmpty()) {
        prompts().message(QStringLiteral("Enter the run ID to connect to"));
        return;
    }
    if (edplink->text().trimmed().isEmpty()) {
        prompts().message(QStringLiteral("Enter a valid path for the plant database"));
        return;
    }
    if (fileMissing(edplink)) return;
    if (edpname->text().trimmed().isEmpty()) {
        prompts().message(QStringLiteral("Enter the Plant name in the plant database"));
        return;
    }
    accept();
}

void Tmodlinkfrm::btcancelClick() {
    edrlink->clear();
    reject();
}

}  // namespace qv
