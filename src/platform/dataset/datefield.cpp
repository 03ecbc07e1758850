#include "platform/dataset/datefield.h"

#include <QAction>
#include <QCalendarWidget>
#include <QRegularExpression>
#include <QStyle>
#include <QValidator>

namespace qv {

namespace {

// Lets through only what can still become YYYY-MM-DD; empty is a complete input.
class DateValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Acceptable;
        static const QRegularExpression full(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        static const QRegularExpression partial(QStringLiteral("^\\d{0,4}(-(\\d{0,2}(-\\d{0,2})?)?)?$"));
        if (full.match(input).hasMatch())
            return QDate::fromString(input, QLatin1String(DateField::Format)).isValid() ? Acceptable : Intermediate;
        return partial.match(input).hasMatch() ? Intermediate : Invalid;
    }
    void fixup(QString& input) const override {
        // Eight digits typed without separators.
        static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
        const auto m = digits.match(input);
        if (m.hasMatch()) input = m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3);
    }
};

}  // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    setClearButtonEnabled(true);
    setValidator(new DateValidator(this));
    QAction* pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("pickDate"));
    pick->setToolTip(QStringLiteral("Choose a date"));
    connect(pick, &QAction::triggered, this, &DateField::showCalendar);
}

QDate DateField::date() const { return QDate::fromString(text().trimmed(), QLatin1String(Format)); }

void DateField::setDate(const QDate& date) {
    setText(date.isValid() ? date.toString(QLatin1String(Format)) : QString());
}

void DateField::showCalendar() {
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) {
            calendar_->hide();
            setDate(d);
            // A picked date counts as typed, so bound fields store it.
            emit textEdited(text());
            emit editingFinished();
        });
    }
    calendar_->setSelectedDate(date().isValid() ? date() : QDate::currentDate());
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus();
}

}  // namespace qv
