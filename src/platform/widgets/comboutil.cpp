/*
 * Combo box helpers that refill a combo box or set its text while its signals are blocked.
 */
#include "platform/widgets/comboutil.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace qv {

void RefillCombo(QComboBox* box, const QStringList& items) {
    const QString text = box->currentText();
    QSignalBlocker b(box);
    box->clear();
    box->addItems(items);
    ShowComboText(box, text);
}

void ShowComboText(QComboBox* box, const QString& text) {
    QSignalBlocker b(box);
    // findText gives -1 when no item matches, which clears the current item; the typed text is
    // then set back.
    const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(i);
    if (box->isEditable()) box->setEditText(text);
}

}  // namespace qv
