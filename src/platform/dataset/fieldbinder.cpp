#include "platform/dataset/fieldbinder.h"

#include "platform/dataset/datefield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qv {

FieldBinder::FieldBinder(DataSet* dataSet, QObject* parent) : QObject(parent), ds_(dataSet) {
    if (!ds_) return;
    connect(ds_, &DataSet::rowChanged, this, &FieldBinder::refresh);
    connect(ds_, &DataSet::reset, this, &FieldBinder::refresh);
    connect(ds_, &DataSet::valueChanged, this, &FieldBinder::onValueChanged);
    // Whatever posts the row (the window, a move of the data set) takes the typing that
    // has not been written yet; a text that does not fit stops the post.
    connect(ds_, &DataSet::beforePost, this, [this] {
        writing_ = true;
        const bool ok = writeAll();
        writing_ = false;
        if (!ok && ds_) ds_->abortPost(lastError_);
    });
}

FieldBinder::Binding* FieldBinder::find(QObject* widget) {
    for (Binding& b : bindings_)
        if (b.widget && b.widget == widget) return &b;
    return nullptr;
}

void FieldBinder::bind(QWidget* widget, const QString& column) {
    if (!widget) return;
    unbind(widget);
    Binding b;
    b.widget = widget;
    b.column = column;
    if (auto* df = qobject_cast<DateField*>(widget)) {
        b.kind = Kind::DateField;
        connect(df, &QLineEdit::textEdited, this, [this, df] { userChanged(df); });
        connect(df, &QLineEdit::editingFinished, this, [this, df] { write(df); });
    } else if (auto* le = qobject_cast<QLineEdit*>(widget)) {
        b.kind = Kind::LineEdit;
        connect(le, &QLineEdit::textEdited, this, [this, le] { userChanged(le); });
        // Leaving the field is seen by the event filter; editingFinished would report a
        // refused text a second time.
        connect(le, &QLineEdit::returnPressed, this, [this, le] { write(le); });
    } else if (auto* pt = qobject_cast<QPlainTextEdit*>(widget)) {
        b.kind = Kind::PlainText;
        connect(pt, &QPlainTextEdit::textChanged, this, [this, pt] { userChanged(pt); });
    } else if (auto* te = qobject_cast<QTextEdit*>(widget)) {
        b.kind = Kind::RichText;
        connect(te, &QTextEdit::textChanged, this, [this, te] { userChanged(te); });
    } else if (auto* cb = qobject_cast<QComboBox*>(widget)) {
        b.kind = Kind::Combo;
        // Only what the user does counts: typing in the box or choosing from its list.
        // A window refilling the list does not edit the row.
        // The box itself has the focus (its line edit forwards to it), so leaving it is
        // seen on the box.
        if (cb->lineEdit()) connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this, cb] { userChanged(cb); });
        connect(cb, &QComboBox::activated, this, [this, cb] {
            userChanged(cb);
            write(cb);
        });
    } else if (auto* ch = qobject_cast<QCheckBox*>(widget)) {
        b.kind = Kind::Check;
        connect(ch, &QCheckBox::clicked, this, [this, ch] {
            userChanged(ch);
            write(ch);
        });
    } else if (auto* de = qobject_cast<QDateEdit*>(widget)) {
        b.kind = Kind::DateEdit;
        connect(de, &QDateEdit::dateChanged, this, [this, de] { userChanged(de); });
        connect(de, &QDateEdit::editingFinished, this, [this, de] { write(de); });
    } else {
        qWarning("FieldBinder: %s cannot be bound", widget->metaObject()->className());
        return;
    }
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* o) {
        bindings_.removeIf([o](const Binding& x) { return x.widget.isNull() || x.widget == o; });
    });
    bindings_.append(b);
    show(bindings_.last());
}

void FieldBinder::unbind(QWidget* widget) {
    for (int i = 0; i < bindings_.size(); ++i) {
        if (bindings_[i].widget != widget) continue;
        widget->removeEventFilter(this);
        disconnect(widget, nullptr, this, nullptr);
        if (auto* cb = qobject_cast<QComboBox*>(widget); cb && cb->lineEdit())
            disconnect(cb->lineEdit(), nullptr, this, nullptr);
        bindings_.remove(i);
        return;
    }
}

bool FieldBinder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Opening a combo box's list is not leaving the field.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            if (Binding* b = find(watched)) write(b->widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldBinder::userChanged(QWidget* widget) {
    if (updating_) return;
    Binding* b = find(widget);
    if (!b) return;
    b->dirty = true;
    // The row is being edited from the first keystroke, so that a move of the data set or
    // the window's "post if being edited" stores it.
    if (ds_ && ds_->isOpen() && ds_->row() >= 0 && ds_->state() == DataSet::Browse && ds_->isWritable(b->column))
        ds_->edit();
}

bool FieldBinder::readWidget(const Binding& b, QVariant& value, QString& text) {
    QWidget* w = b.widget;
    const FieldType type = ds_->fieldType(b.column);
    auto parse = [&](FieldType t) {
        QString error;
        if (parseFieldText(t, text, value, &error)) return true;
        lastError_ = error;
        return false;
    };
    switch (b.kind) {
    case Kind::LineEdit:
        text = static_cast<QLineEdit*>(w)->text();
        return parse(type);
    case Kind::DateField:
        text = static_cast<QLineEdit*>(w)->text();
        return parse(FieldType::Date);
    case Kind::PlainText:
        text = static_cast<QPlainTextEdit*>(w)->toPlainText();
        return parse(type);
    case Kind::RichText:
        text = static_cast<QTextEdit*>(w)->toPlainText();
        return parse(type);
    case Kind::Combo:
        text = static_cast<QComboBox*>(w)->currentText();
        return parse(type);
    case Kind::Check:
        text = static_cast<QCheckBox*>(w)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        value = QVariant(qlonglong(text.toInt()));
        return true;
    case Kind::DateEdit: {
        auto* de = static_cast<QDateEdit*>(w);
        const bool empty = !de->specialValueText().isEmpty() && de->date() == de->minimumDate();
        text = empty ? QString() : de->date().toString(QLatin1String(DateField::Format));
        value = empty ? QVariant() : QVariant(text);
        return true;
    }
    }
    return false;
}

bool FieldBinder::write(QWidget* widget) {
    Binding* b = find(widget);
    if (!b || !b->dirty) return true;
    if (!ds_ || !ds_->isOpen() || ds_->row() < 0) {
        b->dirty = false;
        return true;
    }
    QVariant value;
    QString text;
    // Signals name the column as the data set spells it, whatever the binding said.
    const int index = ds_->columnIndex(b->column);
    const QString column = index >= 0 ? ds_->columns()[index] : b->column;
    if (!readWidget(*b, value, text)) {
        emit invalidInput(column, text);
        return false;
    }
    b->dirty = false;
    if (!ds_->setValue(column, value)) {
        lastError_ = ds_->lastError();
        emit writeFailed(lastError_);
        return false;
    }
    if (postOnWrite_ && !writing_ && !ds_->post()) {
        lastError_ = ds_->lastError();
        emit writeFailed(lastError_);
        return false;
    }
    return true;
}

bool FieldBinder::writeAll() {
    QVector<QPointer<QWidget>> widgets;
    for (const Binding& b : bindings_)
        if (b.dirty) widgets << b.widget;
    for (const auto& w : widgets)
        if (w && !write(w)) return false;
    return true;
}

bool FieldBinder::post() {
    lastError_.clear();
    if (!ds_) return false;
    if (!writeAll()) return false;
    if (!ds_->post()) {
        lastError_ = ds_->lastError();
        return false;
    }
    return true;
}

void FieldBinder::show(Binding& b) {
    QWidget* w = b.widget;
    if (!w) return;
    const bool hasRow = ds_ && ds_->isOpen() && ds_->row() >= 0;
    const QVariant v = hasRow ? ds_->value(b.column) : QVariant();
    const QString text = fieldText(v);
    updating_ = true;
    switch (b.kind) {
    case Kind::LineEdit:
    case Kind::DateField: {
        auto* le = static_cast<QLineEdit*>(w);
        if (le->text() != text) {
            le->setText(text);
            le->setCursorPosition(0);
        }
        break;
    }
    case Kind::PlainText: {
        auto* pt = static_cast<QPlainTextEdit*>(w);
        if (pt->toPlainText() != text) pt->setPlainText(text);
        break;
    }
    case Kind::RichText: {
        auto* te = static_cast<QTextEdit*>(w);
        if (te->toPlainText() != text) te->setPlainText(text);
        break;
    }
    case Kind::Combo: {
        auto* cb = static_cast<QComboBox*>(w);
        const int idx = cb->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (cb->isEditable()) {
            if (idx >= 0) cb->setCurrentIndex(idx);
            cb->setEditText(text);
        } else {
            cb->setCurrentIndex(idx);
        }
        break;
    }
    case Kind::Check: {
        double d = 0;
        static_cast<QCheckBox*>(w)->setChecked(!text.isEmpty() && parseNumber(text, d) && d != 0);
        break;
    }
    case Kind::DateEdit: {
        auto* de = static_cast<QDateEdit*>(w);
        const QDate d = QDate::fromString(text, QLatin1String(DateField::Format));
        de->setDate(d.isValid() ? d : de->minimumDate());
        break;
    }
    }
    b.dirty = false;
    updating_ = false;
}

void FieldBinder::refresh() {
    for (Binding& b : bindings_) show(b);
}

void FieldBinder::onValueChanged(int row, int column) {
    if (!ds_ || row != ds_->row()) return;
    for (Binding& b : bindings_)
        if (column < 0 || ds_->columnIndex(b.column) == column) show(b);
}

}  // namespace qv
