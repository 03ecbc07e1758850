#include "shell/tdatabaseloginform.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>

#include "db/folders.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "ui_tdatabaseloginform.h"

namespace qv {

TDatabaseLoginForm::TDatabaseLoginForm(AppState& state, Trunbase& rb, QWidget* parent)
    : QDialog(parent), ui(new Ui::TDatabaseLoginForm), state_(state), rb_(rb) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &TDatabaseLoginForm::btOKClick);
    connect(ui->btQuit, &QPushButton::clicked, this, &TDatabaseLoginForm::btQuitClick);
    connect(ui->edName, &QLineEdit::textChanged, this, &TDatabaseLoginForm::edNameChange);
    // A name picked from the list can be confirmed at once, without leaving the box first.
    connect(ui->cbxDatabase, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) ui->btOK->setEnabled(true);
    });
    ui->cbxDatabase->installEventFilter(this);
    if (ui->cbxDatabase->lineEdit()) ui->cbxDatabase->lineEdit()->installEventFilter(this);
    FormCreate();
}

TDatabaseLoginForm::~TDatabaseLoginForm() { delete ui; }

void TDatabaseLoginForm::FormCreate() {
    ui->cbxDatabase->clear();
    QStringList names;
    if (!state_.databaseDir.isEmpty()) {
        const QFileInfoList files = QDir(state_.databaseDir)
                                        .entryInfoList({QStringLiteral("*.s3db")}, QDir::Files, QDir::Name);
        for (const QFileInfo& f : files) {
            const QString n = f.fileName().chopped(5);
            if (n != QLatin1String("plant") && !names.contains(n)) names << n;
        }
    }
    ui->cbxDatabase->addItems(names);
    ui->cbxDatabase->setCurrentIndex(-1);
    ui->cbxDatabase->setEditText(QString());
}

void TDatabaseLoginForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TDatabaseLoginForm::FormActivate() { ui->btOK->setEnabled(true); }

bool TDatabaseLoginForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut && (o == ui->cbxDatabase || o == ui->cbxDatabase->lineEdit()))
        cbxDatabaseExit();
    return QDialog::eventFilter(o, e);
}

void TDatabaseLoginForm::cbxDatabaseExit() {
    if (!ui->cbxDatabase->currentText().isEmpty())
        ui->btOK->setEnabled(true);
    else
        ui->btOK->setEnabled(!ui->edName->text().isEmpty());
}

void TDatabaseLoginForm::edNameChange(const QString& text) {
    ui->cbxDatabase->setCurrentIndex(-1);
    ui->cbxDatabase->setEditText(QString());
    ui->btOK->setEnabled(!text.isEmpty());
}

void TDatabaseLoginForm::btQuitClick() {
    quitPressed = true;
    done(QDialog::Rejected);
}

void TDatabaseLoginForm::reject() {
    // Closing the window is the same as Quit: nothing is connected on the user's behalf.
    quitPressed = true;
    QDialog::reject();
}

void TDatabaseLoginForm::btOKClick() {
    if (okSteps()) done(QDialog::Accepted);
}

// Returns true when the dialog is to close.
bool TDatabaseLoginForm::okSteps() {
    const QString s = ui->cbxDatabase->currentText();
    const QString n = ui->edName->text();
    const QString named = n.isEmpty() ? s : n;
    if (!named.isEmpty()) {
        const QString problem = RunbaseNameProblem(named);
        if (!problem.isEmpty()) {
            prompts().message(problem);
            return false;
        }
    }
    if (!s.isEmpty() && n.isEmpty()) {
        if (s == state_.databaseName) {
            rb_.ConnectRunbase(s);
            return true;  // failures are reported already
        }
        if (!rb_.RunbaseExists(s)) rb_.CreateRunbase(s);
        state_.databaseName = s;
        return rb_.ConnectRunbase(s) == 0;
    }
    if (n.isEmpty()) {
        prompts().message(QStringLiteral("Please select a valid database or enter a new database name"));
        return false;
    }
    if (!rb_.RunbaseExists(n)) rb_.CreateRunbase(n);
    if (rb_.ConnectRunbase(n) != 0) {
        prompts().message(QStringLiteral("Not connected to the Database."));
        return false;
    }
    return true;
}

}  // namespace qv
