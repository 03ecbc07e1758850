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

namespace {
using NamedFn = bool (*)(sql::Connection&, const QString&, QList<qlonglong>*, QString*);
using PlaceFn = bool (*)(sql::Connection&, const QString&, TreePlace*, QString*);

// What was typed, to one record and its place in the tree; false with the message shown.
bool locate(sql::Connection& db, const QString& text, const char* what, NamedFn named, PlaceFn placeOf,
            qlonglong* n, TreePlace* p) {
    if (text.trimmed().isEmpty()) {
        prompts().message(QStringLiteral("Select or enter a %1 number").arg(QLatin1String(what)));
        return false;
    }
    QList<qlonglong> numbers;
    QString error;
    auto failed = [&] {
        prompts().message(QStringLiteral("Error accessing the database: ") + error);
        return false;
    };
    if (!named(db, text, &numbers, &error)) return failed();
    if (!onlyOne(numbers, text, what, n)) return false;
    if (!placeOf(db, QString::number(*n), p, &error)) return failed();
    if (!p->found) {
        prompts().message(QStringLiteral("Could not find a matching process"));
        return false;
    }
    return true;
}
}  // namespace

bool Tfindsfrm::find(const QString& text) {
    qlonglong n = 0;
    TreePlace p;
    if (!locate(rb_.qvrcon(), text, "source", SourcesNamed, PlaceOfSource, &n, &p)) return false;
    plant_.selectNode(p.process);
    accept();
    plant_.showSource(p.source);
    return true;
}

bool Tfinddfrm::find(const QString& text) {
    qlonglong n = 0;
    TreePlace p;
    if (!locate(rb_.qvrcon(), text, "stream", StreamsNamed, PlaceOfStream, &n, &p)) return false;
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
