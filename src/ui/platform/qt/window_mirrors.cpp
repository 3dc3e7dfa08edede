/*
 * Builds Qt widgets that mirror the program's windows: a frame becomes a QMainWindow whose menu
 * bar is rebuilt from the menu table, an MDI client becomes a QMdiArea, a dialog becomes an MDI
 * subwindow or a free dialog widget, and a status bar becomes a row of labels. Each mirror takes a
 * WindowInfo snapshot through sync (text), place (rectangle) and show_state (enabled, hidden,
 * minimised). Menu actions send their item id back through the context's input with the frame's
 * handle.
 */
#include "ui/platform/qt/window_mirrors.h"

#include "ui/platform/qt/dialog_font.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "ui/platform/qt/qt_text.h"
#include "ui/platform/text_case.h"

namespace ui::platform {

bool is_status_bar_class(std::string_view class_name) {
  return equals_ignoring_case(class_name, "msctls_statusbar32") || equals_ignoring_case(class_name, "StatusBar");
}

FrameMirror::FrameMirror(MirrorContext& context, const WindowInfo& info)
    : Mirror(context, info.handle, new QMainWindow()) {
  m_central = new QWidget(window());
  m_central->setFont(dialog_font());
  window()->setCentralWidget(m_central);
  // Closing the Qt window then only hides it; the QMainWindow stays alive for the mirror.
  window()->setAttribute(Qt::WA_DeleteOnClose, false);
}

QMainWindow* FrameMirror::window() const { return static_cast<QMainWindow*>(outer()); }

void FrameMirror::sync(const WindowInfo& info) { window()->setWindowTitle(to_qt(info.text)); }

// The rectangle sizes the client area. After the central widget is fixed at, say, 640x480,
// adjustSize grows the frame by the heights of the menu bar and status bar.
void FrameMirror::place(const Rect& rect) {
  m_central->setFixedSize(rect.width(), rect.height());
  window()->move(rect.left, rect.top);
  window()->adjustSize();
}

void FrameMirror::show_state(const WindowInfo& info) {
  QMainWindow* frame = window();
  frame->setEnabled(info.is_enabled);
  // The visibility test comes first, so a window without WS_VISIBLE stays hidden even when
  // WS_MINIMIZE is set.
  if (!(info.style & WS_VISIBLE)) {
    frame->hide();
  } else if (info.style & WS_MINIMIZE) {
    frame->showMinimized();
  } else {
    frame->showNormal();
  }
}

// The bar is hidden when the window has no menu (handle 0). adjustSize runs in both cases because
// the bar's height changes the frame's size.
void FrameMirror::rebuild_menus() {
  QMenuBar* bar = window()->menuBar();
  bar->clear();
  const Handle menu = m_context.windows->GET_MENU(m_handle);
  bar->setVisible(menu != 0);
  if (menu) fill_bar(bar, menu);
  window()->adjustSize();
}

// On the bar, separators are dropped, a popup becomes a submenu and a plain item becomes a direct
// action.
void FrameMirror::fill_bar(QMenuBar* bar, Handle source) {
  for (const MenuItem& item : m_context.windows->menus().items(source)) {
    if (item.flags & MF_POPUP) {
      QMenu* popup = bar->addMenu(to_qt(item.text));
      popup->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      const Handle popup_handle = item.popup;
      // A popup is read again each time it opens: items may change without the bar.
      QObject::connect(popup, &QMenu::aboutToShow, popup, [this, popup, popup_handle] { fill(popup, popup_handle); });
      // The popup is also filled now, so it has items before its first aboutToShow.
      fill(popup, popup_handle);
    } else if (!(item.flags & MF_SEPARATOR)) {
      QAction* action = bar->addAction(to_qt(item.text));
      const std::uint32_t id = item.id;
      action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      // The id is copied into the lambda, so the handler does not refer to the loop's item.
      QObject::connect(action, &QAction::triggered, action, [this, id] {
        m_context.input->choose_command(m_handle, static_cast<int>(id));
      });
    }
  }
}

// Submenus are filled recursively. Because the refill clears the menu and rebuilds every level,
// nested submenus are refreshed whenever their top popup opens.
void FrameMirror::fill(QMenu* menu, Handle source) {
  menu->clear();
  for (const MenuItem& item : m_context.windows->menus().items(source)) {
    if (item.flags & MF_SEPARATOR) {
      menu->addSeparator();
    } else if (item.flags & MF_POPUP) {
      QMenu* popup = menu->addMenu(to_qt(item.text));
      popup->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      fill(popup, item.popup);
    } else {
      QAction* action = menu->addAction(to_qt(item.text));
      const std::uint32_t id = item.id;
      action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      // Only checked items are made checkable, so unchecked items show no check mark.
      action->setCheckable((item.flags & MF_CHECKED) != 0);
      action->setChecked((item.flags & MF_CHECKED) != 0);
      QObject::connect(action, &QAction::triggered, action, [this, id] {
        m_context.input->choose_command(m_handle, static_cast<int>(id));
      });
    }
  }
}

MdiClientMirror::MdiClientMirror(MirrorContext& context, const WindowInfo& info, QWidget* parent)
    : Mirror(context, info.handle, new QMdiArea(parent)) {
  area()->setBackground(QColor(171, 171, 171));
}

QMdiArea* MdiClientMirror::area() const { return static_cast<QMdiArea*>(outer()); }

// m_outer is the subwindow when an MDI area is given; otherwise it is the content itself, shown as
// a top-level dialog. A thick frame makes the dialog resizable.
DialogMirror::DialogMirror(MirrorContext& context, const WindowInfo& info, QMdiArea* area)
    : Mirror(context, info.handle, nullptr), m_is_resizable((info.style & WS_THICKFRAME) != 0) {
  m_content = new QWidget();
  m_content->setFont(dialog_font());
  m_content->setAutoFillBackground(true);
  if (area) {
    m_sub_window = new QMdiSubWindow();
    m_sub_window->setWidget(m_content);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (info.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    flags |= Qt::WindowCloseButtonHint;
    m_sub_window->setWindowFlags(flags);
    area->addSubWindow(m_sub_window);
    m_outer = m_sub_window.data();
  } else {
    m_content->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_outer = m_content.data();
  }
  // Both widgets carry the handle, so either the subwindow or its content maps back to the same
  // window.
  m_outer->setProperty(kHandleProperty, static_cast<qulonglong>(info.handle));
  m_content->setProperty(kHandleProperty, static_cast<qulonglong>(info.handle));
}

void DialogMirror::sync(const WindowInfo& info) {
  m_outer->setWindowTitle(to_qt(info.text));
  m_content->setWindowTitle(to_qt(info.text));
}

// The subwindow is adjusted before the move, so its frame wraps the new content size and is then
// placed at the rectangle's corner.
void DialogMirror::place(const Rect& rect) {
  if (m_is_resizable) {
    m_content->resize(rect.width(), rect.height());
  } else {
    m_content->setFixedSize(rect.width(), rect.height());
  }
  if (m_sub_window) {
    m_sub_window->adjustSize();
    m_sub_window->move(rect.left, rect.top);
  } else {
    m_content->move(rect.left, rect.top);
  }
}

void DialogMirror::show_state(const WindowInfo& info) {
  m_outer->setEnabled(info.is_enabled);
  if (!(info.style & WS_VISIBLE)) {
    m_outer->hide();
  } else if (info.style & WS_MINIMIZE) {
    m_outer->showMinimized();
  } else {
    m_outer->showNormal();
  }
}

// The plain widget gets stretch 1 in the frame's status bar and holds one label per pane.
StatusBarMirror::StatusBarMirror(MirrorContext& context, const WindowInfo& info, QMainWindow* frame)
    : Mirror(context, info.handle, new QWidget()) {
  auto* layout = new QHBoxLayout(outer());
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(2);
  frame->statusBar()->addWidget(outer(), 1);
  frame->statusBar()->setSizeGripEnabled(false);
}

void StatusBarMirror::sync(const WindowInfo& info) {
  // Panes are separated by tabs: "Ready\tNUM" gives two panes.
  const QStringList panes = to_qt(info.text).split(QLatin1Char('\t'));
  auto* layout = static_cast<QHBoxLayout*>(outer()->layout());
  // Surplus panes are taken from the end. The unique_ptr frees the layout item, and the label is
  // deleted later.
  while (layout->count() > panes.size()) {
    const std::unique_ptr<QLayoutItem> item(layout->takeAt(layout->count() - 1));
    item->widget()->deleteLater();
  }
  while (layout->count() < panes.size()) {
    auto* pane = new QLabel(outer());
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setFont(QFont(QStringLiteral("Arial"), 8));
    // Only the first pane stretches; later panes keep at least 36 pixels each.
    layout->addWidget(pane, layout->count() == 0 ? 1 : 0);
  }
  for (int i = 0; i < panes.size(); ++i) {
    auto* pane = static_cast<QLabel*>(layout->itemAt(i)->widget());
    pane->setText(panes[i]);
    if (i > 0) pane->setMinimumWidth(36);
  }
  // The frame grows by the status bar's height; its client keeps the program's size.
  outer()->window()->adjustSize();
}

void StatusBarMirror::show_state(const WindowInfo& info) {
  // The frame is adjusted because showing or hiding the bar changes its height.
  outer()->setVisible((info.style & WS_VISIBLE) != 0);
  outer()->window()->adjustSize();
}

}  // namespace ui::platform
