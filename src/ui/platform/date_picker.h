#pragma once

#include <functional>

#include "ui/platform/message.h"

namespace ui::platform {

// A day of the calendar, as the person picks it.
struct CalendarDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

// A calendar a person picks a day from. A display back end with a screen offers one; without a
// screen there is none and a request for a calendar does nothing.
class DatePicker {
 public:
  using Chosen = std::function<void(CalendarDay)>;
  virtual ~DatePicker() = default;
  // Opens the calendar beside `field` at `day`. `chosen` runs once when the person picks a day,
  // never when the calendar is closed without a choice.
  virtual void pick(Handle field, CalendarDay day, Chosen chosen) = 0;
};

// The calendar of the process (one window system, one display); null when there is none.
inline DatePicker*& date_picker_slot() {
  static DatePicker* picker = nullptr;
  return picker;
}
inline DatePicker* date_picker() { return date_picker_slot(); }
inline void set_date_picker(DatePicker* picker) { date_picker_slot() = picker; }

}  // namespace ui::platform
