#pragma once

#include <functional>

#include <QCalendarWidget>
#include <QPointer>

#include "ui/platform/date_picker.h"

class QWidget;

namespace ui::platform {

// The desktop's calendar: a month view that pops up under the date field, opened at the field's
// date. A click (or Enter) on a day hands the day back and closes it; Escape or a click elsewhere
// closes it without a choice. One calendar at a time: a new request replaces an open one.
class QtDatePicker final : public DatePicker {
 public:
  // `widget_of` gives the widget showing a window, to place the calendar under it.
  explicit QtDatePicker(std::function<QWidget*(Handle)> widget_of);
  ~QtDatePicker() override;

  void pick(Handle field, CalendarDay day, Chosen chosen) override;
  // The calendar on screen; null when none is.
  QCalendarWidget* open_calendar() const { return m_calendar; }

 private:
  std::function<QWidget*(Handle)> m_widget_of;
  QPointer<QCalendarWidget> m_calendar;
};

}  // namespace ui::platform
