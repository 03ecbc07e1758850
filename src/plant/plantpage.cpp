/*
 * Implements what all plant pages share: two event tests that the pages' event filters use, a base
 * constructor that keeps references to the plant window's app state, run base, snapshot and
 * PlantState, and factories for field binders and read-only grids that the page owns. Every binder
 * made here reports a text that does not fit its column through invalidInput, which names the
 * column by a user label, and shows its write failures as messages. postBinder is what pages call
 * when they are left, and clearFields empties a page without running its handlers.
 */
#include "plant/plantpage.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHash>

#include "plant/tplant.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/dataset/fieldbinder.h"
#include "platform/prompts/prompts.h"

namespace qv {

namespace {
// Maps a column name to the label the user sees, ignoring case; a column not in the table is shown
// as it is, so "coneff" reads "Control Efficiency" and "NOTE" stays "NOTE".
QString fieldLabel(const QString& column) {
    static const QHash<QString, QString> labels = {
        {"CONEFF", "Control Efficiency"},   {"PSTART", "Start"},         {"PEND", "End"},
        {"SSTART", "Active Period"},        {"SEND", "Active Period (to)"}, {"PRODUCTION", "Current Period Rate"},
        {"PWEEKSPERPRD", "Current Period w/p"}, {"PDAYSPERWK", "Current Period d/w"},
        {"PHRSPERDAY", "Current Period h/d"}, {"RECORD", "Number"}};
    return labels.value(column.toUpper(), column);
}
}  // namespace

// A press of any mouse button counts, as do F4 and Alt+Down.
bool OpensList(QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) return true;
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    return k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier));
}

// Losing the focus because the window was deactivated or a popup opened is not the user leaving
// the field, so exit handlers do not run then.
bool UserFocusOut(QEvent* e) {
    if (e->type() != QEvent::FocusOut) return false;
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Only references are kept, so a page must not outlive its Tplant; the object name, such as
// "empoints", names the page.
PlantPage::PlantPage(Tplant& plant, const char* objectName)
    : plant_(plant), s_(plant.app()), rb_(plant.runbase()), snapshot_(plant.snapshot()), st_(plant.state()) {
    setObjectName(QLatin1String(objectName));
}

// For column "pstart" and text "abc" the message reads: "abc" is not a valid value for Start.
// Nothing was stored.
void PlantPage::invalidInput(const QString& column, const QString& text) {
    prompts().message(QStringLiteral("\"%1\" is not a valid value for %2. Nothing was stored.")
                          .arg(text, fieldLabel(column)));
}

// A closed data set counts as stored; in Browse with no edits, writeAll copies the widgets into
// the record, and if the record is still in Browse afterwards nothing changed and true is returned
// without a post.
bool PlantPage::postBinder(FieldBinder* b) {
    if (!b->dataSet()->isOpen()) return true;
    if (b->dataSet()->state() == DataSet::Browse && !b->dataSet()->isModified()) {
        // fields typed into but not yet written still count as an edit
        if (!b->writeAll()) return false;
        if (b->dataSet()->state() == DataSet::Browse) return true;
    }
    if (b->post()) return true;
    // A failure with an empty error text returns false without a message.
    if (!b->lastError().isEmpty()) prompts().message(b->lastError());
    return false;
}

// The binder is a child of the page and freed with it; each pair binds one widget to one column.
FieldBinder* PlantPage::binder(DataSet* ds, std::initializer_list<std::pair<QWidget*, const char*>> fields) {
    auto* b = new FieldBinder(ds, this);
    for (const auto& [w, column] : fields) b->bind(w, QLatin1String(column));
    connect(b, &FieldBinder::invalidInput, this, &PlantPage::invalidInput);
    connect(b, &FieldBinder::writeFailed, this, [](const QString& m) { prompts().message(m); });
    return b;
}

// The model is a child of the page; each pair gives a column name and its header title, and the
// model never writes to the data set.
DataSetTableModel* PlantPage::grid(QAbstractItemView* view, DataSet* ds,
                                   const QList<std::pair<QString, QString>>& columns, bool follow) {
    auto* m = new DataSetTableModel(ds, this);
    QList<DataSetTableModel::Column> cs;
    for (const auto& [name, title] : columns) cs.append({name, title});
    m->setColumns(cs);
    m->setReadOnly(true);
    view->setModel(m);
    if (follow) m->attachView(view);
    return m;
}

// Signals are blocked for each clear, so no textChanged or index handler stores the emptied
// values.
void PlantPage::clearFields() {
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        // The line edit of a combo box is emptied with its box.
        if (qobject_cast<QComboBox*>(e->parentWidget())) continue;
        QSignalBlocker b(e);
        e->clear();
    }
    for (QPlainTextEdit* e : findChildren<QPlainTextEdit*>()) {
        QSignalBlocker b(e);
        e->clear();
    }
    for (QTextEdit* e : findChildren<QTextEdit*>()) {
        QSignalBlocker b(e);
        e->clear();
    }
    for (QComboBox* c : findChildren<QComboBox*>()) {
        QSignalBlocker b(c);
        // Index -1 leaves the box with no selected item; an editable box also loses its typed
        // text.
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(QString());
    }
}

}  // namespace qv
