#include "shell/tfindfrm.h"

#include <QCollator>

#include "db/lists.h"
#include "db/trunbase.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "ui_tfindfrm.h"

namespace qv {

Tfindfrm::Tfindfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent)
    : QDialog(parent), ui(new Ui::Tfindfrm), rb_(rb), plant_(plant), loggedOn_(loggedOn) {
    ui->setupUi(this);
    connect(ui->btfind, &QPushButton::clicked, this, &Tfindfrm::btfindClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tfindfrm::btcancelClick);
    ui->cbname->setEditText(QString());
}

Tfindfrm::~Tfindfrm() { delete ui; }

Tfindsfrm::Tfindsfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent)
    : Tfindfrm(rb, plant, loggedOn, parent) {
    setWindowTitle(QStringLiteral("Find Source"));
}

Tfinddfrm::Tfinddfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent)
    : Tfindfrm(rb, plant, loggedOn, parent) {
    setWindowTitle(QStringLiteral("Find Stream"));
}

DataSet* Tfindfrm::candidates() { return rb_.process; }
DataSet* Tfindsfrm::candidates() { return rb_.prsource; }
DataSet* Tfinddfrm::candidates() { return rb_.premiss; }

// The list: the rows the data set shows now, whatever the plant window last filtered.
void Tfindfrm::FormCreate() {
    if (!loggedOn_) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    DataSet* d = candidates();
    if (!d->isOpen()) d->open();
    if (!d->isEnabled() || !d->isOpen()) return;
    QStringList texts;
    for (int r = 0; r < d->rowCount(); ++r) texts << entry(d, r);
    if (texts.isEmpty()) return;
    if (sorted()) {
        QCollator order;
        std::sort(texts.begin(), texts.end(), order);
    }
    ui->cbname->clear();
    ui->cbname->addItems(texts);
    ui->cbname->setEditText(QString());
}

QString Tfindfrm::entry(DataSet* d, int row) const {
    return d->value(row, d->columnIndex(QLatin1String(column()))).toString();
}

// Number and name, so that either can be typed or picked.
QString Tfindsfrm::entry(DataSet* d, int row) const {
    return QStringLiteral("%1 - %2").arg(d->value(row, d->columnIndex(QStringLiteral("srecord"))).toString(),
                                         d->value(row, d->columnIndex(QStringLiteral("source"))).toString().trimmed());
}

QString Tfinddfrm::entry(DataSet* d, int row) const {
    return QStringLiteral("%1 - %2->%3")
        .arg(d->value(row, d->columnIndex(QStringLiteral("detrecord"))).toString(),
             d->value(row, d->columnIndex(QStringLiteral("component"))).toString().trimmed(),
             d->value(row, d->columnIndex(QStringLiteral("recmedid"))).toString().trimmed());
}

namespace {
// One number for what was typed, or the message that says why not.
bool onlyOne(const QList<qlonglong>& numbers, const QString& text, const char* what, qlonglong* n) {
    if (numbers.size() == 1) {
        *n = numbers.first();
        return true;
    }
    if (numbers.isEmpty()) {
        prompts().message(QStringLiteral("Could not find a matching process"));
        return false;
    }
    QStringList list;
    for (qlonglong x : numbers) list << QString::number(x);
    prompts().message(QStringLiteral("%1 %2s are named %3 (%4): pick one by its number")
                          .arg(numbers.size())
                          .arg(QLatin1String(what), text.trimmed(), list.join(QStringLiteral(", "))));
    return false;
}
}  // namespace

void Tfindfrm::btfindClick() {
    if (find(ui->cbname->currentText())) accept();
}

void Tfindfrm::btcancelClick() { reject(); }

bool Tfindfrm::find(const QString& name) {
    if (name.isEmpty()) {
        prompts().message(QStringLiteral("Select or enter a process name"));
        return false;
    }
    plant_.selectNode(name);  // a name not in the tree closes without a word
    return true;
}

bool Tfindsfrm::find(const QString& text) {
    if (text.trimmed().isEmpty()) {
        prompts().message(QStringLiteral("Select or enter a source number"));
        return false;
    }
    QList<qlonglong> numbers;
    QString error;
    if (!SourcesNamed(rb_.qvrcon(), text, &numbers, &error)) {
        prompts().message(QStringLiteral("Error accessing the database: ") + error);
        return false;
    }
    qlonglong n = 0;
    if (!onlyOne(numbers, text, "source", &n)) return false;
    const QString number = QString::number(n);
    TreePlace p;
    if (!PlaceOfSource(rb_.qvrcon(), number, &p, &error)) {
        prompts().message(QStringLiteral("Error accessing the database: ") + error);
        return false;
    }
    if (!p.found) {
        prompts().message(QStringLiteral("Could not find a matching process"));
        return false;
    }
    plant_.selectNode(p.process);
    accept();
    plant_.showSource(p.source);
    return true;
}

bool Tfinddfrm::find(const QString& text) {
    if (text.trimmed().isEmpty()) {
        prompts().message(QStringLiteral("Select or enter a stream number"));
        return false;
    }
    QList<qlonglong> numbers;
    QString error;
    if (!StreamsNamed(rb_.qvrcon(), text, &numbers, &error)) {
        prompts().message(QStringLiteral("Error accessing the database: ") + error);
        return false;
    }
    qlonglong n = 0;
    if (!onlyOne(numbers, text, "stream", &n)) return false;
    const QString number = QString::number(n);
    TreePlace p;
    if (!PlaceOfStream(rb_.qvrcon(), number, &p, &error)) {
        prompts().message(QStringLiteral("Error accessing the database: ") + error);
        return false;
    }
    if (!p.found) {
        prompts().message(QStringLiteral("Could not find a matching process"));
        return false;
    }
    if (p.process.isEmpty() || p.source.isEmpty()) {
        prompts().message(QStringLiteral("No active source for this stream found"));
        return false;
    }
    plant_.selectNode(p.process);
    accept();
    plant_.showSource(p.source);
    plant_.showStream(n);
    return true;
}

}  // namespace qv
