/*
 * Shows one calendar popup at a time under a date field and hands the chosen day back once through
 * the Chosen callback. The function given at construction finds the field's widget so the popup
 * can be placed under it.
 */
#include "ui/platform/qt/qt_date_picker.h"

#include <memory>

#include <QCalendarWidget>
#include <QDate>
#include <QWidget>

namespace ui::platform {

QtDatePicker::QtDatePicker(std::function<QWidget*(Handle)> widget_of) : m_widget_of(std::move(widget_of)) {}

QtDatePicker::~QtDatePicker() {
  // The calendar is deleted at once, not later; the QPointer reads null if the calendar already
  // closed and deleted itself.
  if (m_calendar) delete m_calendar.data();
}

void QtDatePicker::pick(Handle field, CalendarDay day, Chosen chosen) {
  if (m_calendar) m_calendar->deleteLater();
  QWidget* anchor = m_widget_of ? m_widget_of(field) : nullptr;
  auto* calendar = new QCalendarWidget(anchor ? anchor->window() : nullptr);
  calendar->setWindowFlags(Qt::Popup);
  calendar->setAttribute(Qt::WA_DeleteOnClose);
  calendar->setGridVisible(true);
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
  const QDate date(day.year, day.month, day.day);
  // A day that is not a real date leaves Qt's default selection.
  if (date.isValid()) calendar->setSelectedDate(date);
  // The choice is handed back once, then the calendar goes.
  auto pending = std::make_shared<Chosen>(std::move(chosen));
  // The callback sits in a shared slot that is cleared on first use, so any later activation only
  // closes the calendar.
  QObject::connect(calendar, &QCalendarWidget::activated, calendar, [calendar, pending](QDate picked) {
    if (*pending) {
      const Chosen once = std::move(*pending);
      *pending = nullptr;
      once(CalendarDay{picked.year(), picked.month(), picked.day()});
    }
    calendar->close();
  });
  // A single click emits activated again, so clicking a day chooses it just as Enter does.
  QObject::connect(calendar, &QCalendarWidget::clicked, calendar,
                   [calendar](QDate picked) { emit calendar->activated(picked); });
  calendar->adjustSize();
  if (anchor) calendar->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  calendar->show();
  m_calendar = calendar;
}

}  // namespace ui::platform
