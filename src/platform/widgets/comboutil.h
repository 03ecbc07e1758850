#pragma once
// Combo box helpers that the plant pages, their dialogs and the main window share; here in
// platform so that none of them links another's window library for them.

#include <QStringList>

class QComboBox;

namespace qv {

// Replaces a combo box's items and keeps the text in its edit field: refilling a list must
// not lose what the user typed. No signal is emitted.
void RefillCombo(QComboBox* box, const QStringList& items);

// Shows text in the box and makes the matching item (if any) current, so that the list and
// the edit field stay in step; no signal is emitted.
void ShowComboText(QComboBox* box, const QString& text);

}  // namespace qv
