#pragma once
// A date field that may be empty: a line edit for YYYY-MM-DD with a clear button and a
// calendar to pick from. Empty means "no date" (NULL in the database), which a QDateEdit
// cannot show.

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include <QCalendarWidget>

namespace qv {

class DateField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr const char* Format = "yyyy-MM-dd";

    explicit DateField(QWidget* parent = nullptr);

    QDate date() const;              // invalid when empty or not a whole valid date
    void setDate(const QDate& date); // an invalid date empties the field
    bool isEmpty() const { return text().trimmed().isEmpty(); }
    // Empty, or a valid date; anything else is unfinished or wrong.
    bool isValidInput() const { return isEmpty() || date().isValid(); }

    // Opens the calendar below the field; picking a date sets it as if typed.
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }

private:
    QPointer<QCalendarWidget> calendar_;
};

}  // namespace qv
