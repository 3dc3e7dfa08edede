/*
 * Shows the window system's windows as Qt widgets and turns what a person does on them back into
 * window-system input. Each notification looks its window up again with describe and drives the
 * one Mirror kept for it in m_mirrors, keyed by handle: create_mirror picks the mirror kind, place
 * converts the rectangle, and refresh syncs content, state and focus. An event filter installed on
 * every mirror widget reads the handle stored in a widget property, then posts key, wheel,
 * right-click and close input through PersonInput or the context. Posting sets m_is_input_posted,
 * and that flag or a change in the queue's length ends wait_for_input. attach must run before any
 * notification, because it sets the window system and the input object that the rest reads.
 */
#include "ui/platform/qt/qt_backend.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <utility>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

#include "ui/platform/qt/control_mirrors.h"
#include "ui/platform/qt/grid_mirror.h"
#include "ui/platform/qt/qt_text.h"
#include "ui/platform/qt/window_mirrors.h"
#include "ui/platform/text_case.h"

namespace ui::platform {

namespace {

// Without a deadline the wait returns now and then, so the loop can look around.
constexpr Millis kLongestWait{1000};

constexpr int VK_INSERT = 0x2D;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_F1 = 0x70;

// The virtual key the window system hears for a Qt key it must handle itself; 0 for keys
// Qt's widgets handle.
int virtual_key(int key) {
  // Tab and Backtab both give VK_TAB; handle_key tells them apart and wraps the shifted one in
  // Shift down and up messages.
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    default: break;
  }
  // Qt's F1..F12 codes are consecutive, as are the virtual keys, so the offset carries over:
  // Qt::Key_F5 is Key_F1 + 4 and becomes VK_F1 + 4.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  return 0;
}

// Keys a grid's list window takes: navigation, letters and digits (incremental search).
int grid_key(int key) {
  switch (key) {
    // Navigation keys become the virtual keys that the grid engine reads through press_key.
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_End: return 0x23;
    default: break;
  }
  // Qt's codes for A..Z and 0..9 are their upper-case ASCII codes, and press_key receives them
  // unchanged; a letter gives the same code whether Shift is held or not.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  return 0;
}

// Ids with no Qt button of their own share one (TRYAGAIN shows as Retry, CONTINUE as Ignore), and
// an unknown id falls back to Ok.
QMessageBox::StandardButton standard_button(int id) {
  switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    case IDTRYAGAIN: return QMessageBox::Retry;
    case IDCONTINUE: return QMessageBox::Ignore;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon icon_of(std::uint32_t flags) {
  // Only the icon bits (flags & 0xF0) choose the icon; the other style bits are ignored here, and
  // an icon value outside the four listed shows no icon.
  switch (flags & 0xF0) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// UTF-8 byte offset of a character position in `text`.
int byte_offset(const QString& text, int position) {
  // Example: position 3 in "año" covers "año", which is 4 bytes in UTF-8, so the offset is 4, not
  // 3.
  return static_cast<int>(text.left(position).toUtf8().size());
}

}  // namespace

QtBackend::QtBackend(Clock& clock, std::unique_ptr<QApplication> application)
    : m_clock(clock), m_application(std::move(application)) {
  // Closing the last visible window must not quit the application; a window closes only through
  // the window system, as eventFilter's Close case arranges.
  QApplication::setQuitOnLastWindowClosed(false);
}

QtBackend::~QtBackend() {
  // The callbacks that capture this are unhooked before anything they reach is destroyed; the
  // global date picker is cleared only if it is still the one attach installed.
  grid_registry().set_listener({});
  if (date_picker() == m_date_picker.get()) set_date_picker(nullptr);
  m_date_picker.reset();
  // The message box deletes itself when closed; one still open is handed to the deferred-delete
  // pass below.
  if (m_message_box) m_message_box->deleteLater();
  // Children first, as the window system destroys them.
  while (!m_mirrors.empty()) m_mirrors.erase(std::prev(m_mirrors.end()));
  // The mirrors are erased one at a time in descending handle order. Pending deleteLater
  // deletions, such as the message box's, then run while m_application still exists; that member
  // is destroyed only after this body.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Must run before any window notification: window_created and the rest read m_context.windows, and
// eventFilter ignores every event until m_input exists. From here on, grid changes and date
// requests come back to this object.
void QtBackend::attach(WindowSystem& windows) {
  m_input = std::make_unique<PersonInput>(windows);
  m_context.windows = &windows;
  m_context.input = m_input.get();
  grid_registry().set_listener([this](Handle list) { grid_changed(list); });
  m_date_picker = std::make_unique<QtDatePicker>([this](Handle window) { return widget(window); });
  set_date_picker(m_date_picker.get());
}

// Null for a window without a mirror; callers treat that as nothing being shown.
Mirror* QtBackend::mirror(Handle window) const {
  const auto found = m_mirrors.find(window);
  return found == m_mirrors.end() ? nullptr : found->second.get();
}

QWidget* QtBackend::widget(Handle window) const {
  const Mirror* shown = mirror(window);
  return shown ? shown->content() : nullptr;
}

QWidget* QtBackend::outer_widget(Handle window) const {
  const Mirror* shown = mirror(window);
  return shown ? shown->outer() : nullptr;
}

// The handle stored in kHandleProperty is how eventFilter maps a Qt event back to its window. A
// scroll area gets mouse and wheel input on its viewport, and an editable combo gets keys in its
// inner line edit, so those widgets are tagged and filtered as well.
void QtBackend::watch(Mirror& made, Handle handle) {
  // Every widget of the window reports keys, wheels and close boxes through the filter.
  for (QWidget* widget : {made.outer(), made.content()}) {
    if (!widget) continue;
    widget->setProperty(kHandleProperty, static_cast<qulonglong>(handle));
    widget->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
      area->viewport()->setProperty(kHandleProperty, static_cast<qulonglong>(handle));
      area->viewport()->installEventFilter(this);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
      combo->lineEdit()->setProperty(kHandleProperty, static_cast<qulonglong>(handle));
      combo->lineEdit()->installEventFilter(this);
    }
  }
}

// The order of the tests matters. A window without a mirrored parent (a top-level one, or a child
// whose parent has no mirror) becomes a dialog or a frame. A status bar is special only under a
// frame, and a dialog only under an MDI client. Class names compare without case, and an unknown
// class becomes a plain panel.
void QtBackend::create_mirror(const WindowInfo& info) {
  Mirror* parent = (info.style & WS_CHILD) ? mirror(info.parent) : nullptr;
  QWidget* container = parent ? parent->container() : nullptr;
  const std::string& name = info.class_name;
  // The button-kind bits are read only for Button windows, where BS_GROUPBOX selects a group box.
  const Style kind = info.style & BS_TYPEMASK;
  std::unique_ptr<Mirror> made;
  if (!parent) {
    if (equals_ignoring_case(name, "#32770")) {
      made = std::make_unique<DialogMirror>(m_context, info, nullptr);
    } else {
      made = std::make_unique<FrameMirror>(m_context, info);
    }
  } else if (is_status_bar_class(name) && dynamic_cast<FrameMirror*>(parent)) {
    made = std::make_unique<StatusBarMirror>(m_context, info, static_cast<FrameMirror*>(parent)->window());
  } else if (equals_ignoring_case(name, "#32770") && dynamic_cast<MdiClientMirror*>(parent)) {
    made = std::make_unique<DialogMirror>(m_context, info, static_cast<MdiClientMirror*>(parent)->area());
  } else if (equals_ignoring_case(name, "MdiClient")) {
    made = std::make_unique<MdiClientMirror>(m_context, info, container);
  } else if (equals_ignoring_case(name, "Button")) {
    if (kind == BS_GROUPBOX) {
      made = std::make_unique<GroupBoxMirror>(m_context, info, container);
    } else {
      made = std::make_unique<ButtonMirror>(m_context, info, container);
    }
  } else if (equals_ignoring_case(name, "Edit")) {
    if (info.style & ES_MULTILINE) {
      made = std::make_unique<TextEditMirror>(m_context, info, container);
    } else {
      made = std::make_unique<LineEditMirror>(m_context, info, container);
    }
  } else if (equals_ignoring_case(name, "Static")) {
    made = std::make_unique<StaticMirror>(m_context, info, container);
  } else if (equals_ignoring_case(name, "ComboBox")) {
    made = std::make_unique<ComboMirror>(m_context, info, container);
  } else if (equals_ignoring_case(name, "ListBox")) {
    // A list box whose rows the list binding registered is shown as a grid that reads its rows on
    // demand; grid_changed rebuilds the widget if the registration comes or goes later.
    if (auto rows = grid_registry().rows(info.handle)) {
      made = std::make_unique<GridMirror>(m_context, info, container, std::move(rows));
    } else {
      made = std::make_unique<ListMirror>(m_context, info, container);
    }
  } else if (equals_ignoring_case(name, "SysTreeView32")) {
    made = std::make_unique<TreeMirror>(m_context, info, container);
  } else if (equals_ignoring_case(name, "ScrollBar")) {
    made = std::make_unique<ScrollBarMirror>(m_context, info, container);
  } else {
    made = std::make_unique<PanelMirror>(m_context, info, container);
  }

  watch(*made, info.handle);
  // Replaces any mirror already stored under this handle, and that destroys the old widgets.
  m_mirrors[info.handle] = std::move(made);
}

// A window that can no longer be described is skipped. Otherwise the widget is made, placed and
// synced, and a frame gets its menus built once at creation.
void QtBackend::window_created(Handle window) {
  const auto info = m_context.windows->describe(window);
  if (!info) return;
  create_mirror(*info);
  place(window);
  refresh(window);
  if (dynamic_cast<FrameMirror*>(mirror(window))) menu_changed(window);
}

void QtBackend::window_destroyed(Handle window) {
  m_mirrors.erase(window);
}

// A top-level window keeps screen coordinates; a child's screen rectangle is made relative to its
// parent's client origin. Example: a parent client at screen (100, 50) and a child at (110, 60,
// 210, 80) give (10, 10, 110, 30).
void QtBackend::place(Handle window) {
  Mirror* shown = mirror(window);
  const auto info = m_context.windows->describe(window);
  if (!shown || !info) return;
  Rect rect = info->rect;
  if ((info->style & WS_CHILD) && mirror(info->parent)) {
    const Point origin = m_context.windows->CLIENTTOSCREEN(info->parent, Point{0, 0});
    rect = Rect{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
  }
  shown->place(rect);
}

void QtBackend::refresh(Handle window) {
  Mirror* shown = mirror(window);
  const auto info = m_context.windows->describe(window);
  if (!shown || !info) return;
  // Marks the screen as changed so the next wait saves screenshots again.
  m_is_screen_changed = true;
  shown->sync(*info);
  shown->show_state(*info);
  // Qt's focus follows GETFOCUS and is set after sync and show_state, so the widget that takes
  // focus is already up to date.
  if (m_context.windows->GETFOCUS() == window) shown->take_focus();
}

void QtBackend::window_moved(Handle window) { place(window); }
void QtBackend::window_shown(Handle window) { refresh(window); }
void QtBackend::window_text_changed(Handle window) { refresh(window); }
void QtBackend::window_state_changed(Handle window) { refresh(window); }

void QtBackend::menu_changed(Handle window) {
  if (auto* frame = dynamic_cast<FrameMirror*>(mirror(window))) frame->rebuild_menus();
}

// There are four cases. A grid that still has rows is only refreshed, and a plain list without
// rows needs nothing. A grid whose rows went away, or a list that got rows, is rebuilt as the
// other kind at the same place.
void QtBackend::grid_changed(Handle list) {
  Mirror* shown = mirror(list);
  if (!shown) return;
  const bool is_grid = dynamic_cast<GridMirror*>(shown) != nullptr;
  const bool has_rows = grid_registry().rows(list) != nullptr;
  if (is_grid && has_rows) {
    refresh(list);
    return;
  }
  if (!is_grid && !has_rows) return;
  // The list turns into a grid or back: its widget is made again.
  const auto info = m_context.windows->describe(list);
  // Erased before describe's result is checked, so a list that no longer exists loses its widget
  // as well.
  m_mirrors.erase(list);
  if (!info) return;
  create_mirror(*info);
  place(list);
  refresh(list);
}

// Shows the box without blocking and returns nullopt. The answer reaches the program later, as the
// pressed button's id passed to PersonInput::answer with the request's number.
std::optional<int> QtBackend::message_box(const MessageBoxRequest& request) {
  auto* box = new QMessageBox(icon_of(request.flags), to_qt(request.caption), to_qt(request.text));
  std::map<QAbstractButton*, int> ids;
  for (int id : request.buttons) {
    QAbstractButton* button = box->addButton(standard_button(id));
    // ids maps each Qt button back to the id the program asked for, because different ids can
    // share one standard button.
    ids[button] = id;
    if (id == request.default_button) box->setDefaultButton(static_cast<QPushButton*>(button));
  }
  // Escape answers Cancel when Cancel is offered, or the only button when there is just one;
  // otherwise Qt's own rule applies.
  const auto escape = std::find(request.buttons.begin(), request.buttons.end(), IDCANCEL);
  if (escape != request.buttons.end()) {
    box->setEscapeButton(standard_button(IDCANCEL));
  } else if (request.buttons.size() == 1) {
    box->setEscapeButton(standard_button(request.buttons.front()));
  }
  const int number = request.request;
  QObject::connect(box, &QMessageBox::buttonClicked, this, [this, ids, number](QAbstractButton* button) {
    const auto id = ids.find(button);
    // A button that is not in ids answers nothing.
    if (id == ids.end()) return;
    // Set before answering so that a running wait_for_input returns.
    m_is_input_posted = true;
    m_input->answer(number, id->second);
  });
  // The box deletes itself when closed; m_message_box is a QPointer, so it then reads null.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
  m_message_box = box;
  return std::nullopt;
}

// Saves only when screenshots are on and a refresh has happened since the last save. A visible
// frame is shot whole as "frame"; a visible dialog is shot by its content as "dialog_" plus its
// caption.
void QtBackend::save_screenshots() {
  if (!m_screenshots.is_on() || !m_is_screen_changed) return;
  m_is_screen_changed = false;
  std::vector<std::pair<std::string, QWidget*>> shots;
  for (const auto& [handle, shown] : m_mirrors) {
    const auto info = m_context.windows->describe(handle);
    if (!info || !(info->style & WS_VISIBLE)) continue;
    if (dynamic_cast<FrameMirror*>(shown.get())) shots.emplace_back("frame", shown->outer());
    if (dynamic_cast<DialogMirror*>(shown.get())) shots.emplace_back("dialog_" + info->text, shown->content());
  }
  // Pending layouts and paints run first so the grabbed widgets show the synced state, and no
  // input from a person is handled in the middle.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // Layouts and paints first.
  const int written = m_screenshots.save(shots);
  std::fprintf(stderr, "screenshots: %d saved in %s\n", written, m_screenshots.folder().c_str());
}

void QtBackend::process_events() {
  QApplication::processEvents(QEventLoop::AllEvents);
}

// Returns when a person's action set m_is_input_posted, when the queue's length differs from its
// length on entry, or at the timeout.
void QtBackend::wait_for_input(std::optional<Millis> deadline) {
  m_is_input_posted = false;
  // The queue length is taken on entry, so any change to it, such as a message a handler here
  // posted, counts as input.
  const std::size_t queued = m_context.windows->queued_messages();
  const auto posted = [&] { return m_is_input_posted || m_context.windows->queued_messages() != queued; };
  // Under a ManualClock no screenshots are saved and Qt never blocks; the clock jumps to the
  // deadline only if nothing arrived.
  if (dynamic_cast<ManualClock*>(&m_clock)) {
    // Time moves only when told: take what Qt has, then let the clock jump as the
    // headless back end does.
    process_events();
    if (!posted()) m_clock.wait_until(deadline);
    return;
  }
  save_screenshots();
  Millis timeout = kLongestWait;
  // The wait is at most kLongestWait and never negative. Example: a deadline 250 ms ahead waits
  // 250 ms, one already past waits 0 ms, and no deadline waits 1000 ms.
  if (deadline) timeout = std::clamp(*deadline - m_clock.now(), Millis{0}, kLongestWait);
  // A zero wait still lets Qt run what is pending, once.
  if (timeout.count() == 0) {
    process_events();
    return;
  }
  bool has_timed_out = false;
  // A single-shot timer wakes the blocking processEvents at the timeout. The loop checks again
  // after each batch of events, so a person's action ends it early.
  QTimer wake;
  wake.setSingleShot(true);
  QObject::connect(&wake, &QTimer::timeout, [&has_timed_out] { has_timed_out = true; });
  wake.start(static_cast<int>(timeout.count()));
  while (!has_timed_out && !posted()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Returns true to keep Qt from handling an event that the window system now owns. Widgets without
// the handle property, and every event before attach, go to Qt unchanged.
bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
  const QVariant property = watched->property(kHandleProperty);
  if (!property.isValid() || !m_input) return false;
  const auto window = static_cast<Handle>(property.toULongLong());
  switch (event->type()) {
    case QEvent::Close: {
      const Mirror* shown = mirror(window);
      // Only the outer widget's close counts; a close that reaches an inner widget is left to Qt.
      if (!shown || watched != shown->outer()) return false;
      // Ignored so that Qt keeps the widget open; the widget goes only when the window system
      // destroys the window.
      event->ignore();
      m_is_input_posted = true;
      m_input->close(window);
      return true;
    }
    case QEvent::KeyPress: return handle_key(window, watched, event);
    case QEvent::ContextMenu: {
      // A right click on an edit field is the program's (a date field opens its calendar), not Qt's
      // own edit menu.
      if (!dynamic_cast<const LineEditMirror*>(mirror(window))) return false;
      const QPoint point = static_cast<QContextMenuEvent*>(event)->pos();
      // The position is relative to the widget. Each coordinate is cut to 16 bits so MAKELPARAM
      // packs x low and y high, with negative values kept as their two's complement.
      m_context.post(window, WM_RBUTTONDOWN, 0x0002, MAKELPARAM(point.x() & 0xFFFF, point.y() & 0xFFFF));
      m_is_input_posted = true;
      return true;
    }
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      if (dynamic_cast<const GridMirror*>(mirror(window))) {
        // A grid scrolls through its engine, a line per notch, as the frame's wheel routing does.
        const int notches = wheel->angleDelta().y() / 120;
        // Qt's angle delta is 120 per notch. Example: +240 posts two SB_LINEUP and then one
        // SB_ENDSCROLL, and -120 posts one SB_LINEDOWN. A delta under 120 posts nothing but is
        // still consumed.
        for (int i = 0; i < std::abs(notches); ++i) m_context.post(window, WM_VSCROLL, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        if (notches != 0) m_context.post(window, WM_VSCROLL, SB_ENDSCROLL, 0);
        m_is_input_posted = true;
        return true;
      }
      const QPoint point = wheel->globalPosition().toPoint();
      // The signed delta is cut to 16 bits so it fits the high word of wParam, next to the
      // modifier bits.
      const std::int64_t delta = wheel->angleDelta().y() & 0xFFFF;
      m_context.post(window, WM_MOUSEWHEEL, MAKELPARAM((wheel->modifiers() & Qt::ControlModifier) ? 0x8 : 0, delta),
                     MAKELPARAM(point.x() & 0xFFFF, point.y() & 0xFFFF));
      m_is_input_posted = true;
      // Where the program decides what the wheel does, Qt must not do it as well.
      const Mirror* shown = mirror(window);
      // Only combo boxes and line edits swallow the wheel; elsewhere Qt scrolls as well after the
      // message has been posted.
      return shown && (dynamic_cast<const ComboMirror*>(shown) || dynamic_cast<const LineEditMirror*>(shown));
    }
    default: return false;
  }
}

// Tried in order: "+" or "-" in a line edit, then a grid's navigation and search keys, then the
// keys virtual_key maps. Any other key is left to Qt.
bool QtBackend::handle_key(Handle window, QObject* watched, QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && (key->text() == "+" || key->text() == "-")) {
    // Date fields step a day on "+" and "-": the character goes to the window system,
    // whose edit inserts it where the person's selection is unless a handler takes it.
    const QString text = edit->text();
    // Without a selection, start and end are both the cursor position, so the character is
    // inserted there.
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
    // The selection goes as UTF-8 byte offsets and is posted before WM_CHAR, so the edit inserts
    // the character over the person's selection.
    m_context.post(window, EM_SETSEL, byte_offset(text, start), byte_offset(text, end));
    m_context.post(window, WM_CHAR, key->text().at(0).unicode(), 1);
    m_is_input_posted = true;
    return true;
  }
  // Only keys that grid_key knows go to the grid engine; the others fall through to the usual
  // mapping.
  if (dynamic_cast<const GridMirror*>(mirror(window))) {
    // The grid engine moves the current row and searches as the person types.
    if (const int vk = grid_key(key->key()); vk != 0) {
      m_input->press_key(window, vk);
      m_is_input_posted = true;
      return true;
    }
  }
  const int vk = virtual_key(key->key());
  if (vk == 0) return false;
  // Qt may report Shift+Tab as Backtab or as Tab with Shift. Either way it becomes Tab posted
  // between a Shift down and a Shift up message, so the Tab is seen with Shift held.
  if (key->key() == Qt::Key_Backtab || (vk == VK_TAB && (key->modifiers() & Qt::ShiftModifier))) {
    m_context.post(window, WM_KEYDOWN, VK_SHIFT, 1);
    m_input->press_key(window, VK_TAB);
    m_context.post(window, WM_KEYUP, VK_SHIFT, 0xC0000001LL);
  } else {
    m_input->press_key(window, vk);
  }
  m_is_input_posted = true;
  // Lock and Insert keys still reach Qt; the others are the dialog manager's.
  return vk != VK_INSERT && vk != VK_CAPITAL && vk != VK_NUMLOCK;
}

}  // namespace ui::platform
