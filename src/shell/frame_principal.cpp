/*
 * Runs the mail server's main frame. Init loads the module and table settings, builds the menu,
 * toolbar and status bar, installs WndProcPR ahead of the base window procedure and starts the
 * one-minute shutdown check. WndProcPR turns timer messages into posted tick messages, which run
 * CHECK_QUIT and countdown_tick; CHECK_QUIT reads the shutdown-request file and either starts a
 * five-minute countdown or warns an exempt user once. Salir, Exit and EXIT_LOGIN each return at
 * once when is_ending() holds, so an end already under way is not repeated. Por_Salir, Time_Salir,
 * InWndProc and cual are shared between the procedure and these methods.
 */
#include "shell/frame_principal.h"

#include "data/server_mode.h"

#include <filesystem>

#include "data/program_folder.h"
#include "data/record_change.h"
#include "data/txt_srch.h"
#include "data/use_table.h"
#include "shell/frame_alarm_window.h"
#include "shell/frame_defmail.h"
#include "shell/frame_messages.h"
#include "shell/frame_module_table.h"
#include "shell/frame_shutdown_request.h"
#include "shell/frame_status_window.h"
#include "shell/frame_temp_folders.h"
#include "shell/menu_set.h"
#include "shell/toolbar_messages.h"
#include "shell/toolbar_mtoolbar.h"
#include "startup/clock_globals.h"
#include "startup/log_diag.h"
#include "startup/settings.h"
#include "startup/system_tables.h"

namespace shell {

using namespace ui::platform;

namespace {

// Period of kShutdownCheckTimer; each firing ends in one CHECK_QUIT.
constexpr std::uint32_t kShutdownCheckMs = 60'000;
// The countdown ticks every 30 s and ends the process once 300 000 ms have passed since the
// request was seen, so the exit comes at about the tenth tick.
constexpr std::uint32_t kCountdownTickMs = 30'000;
constexpr std::uint32_t kCountdownMs = 300'000;
constexpr int kTrueColour = -1;  // Display colours: grids get the true-colour defaults.

// A business flag is set when it holds a nonzero number or true. An empty flag (never assigned, as in
// a module without login) is not set.
bool is_set(const data::Value& flag) {
  // For example, Value(0) and logical false are not set, while Value(2) and logical true are.
  return (flag.is_number() && flag.number() != 0) || (flag.is_logical() && flag.logical());
}

// Stricter than is_set: only the number 1 counts, so 2 or a logical true is not "one".
bool is_one(const data::Value& flag) { return flag.is_number() && flag.number() == 1; }

// A structure change of the database holds every program back from stopping half-way.
bool is_changing_structure() { return is_one(startup::settings().IN_CH_STRUC); }

}  // namespace

Principal::Principal(AppServices& services) : MDIFrame(services) {}

Principal::~Principal() = default;

bool Principal::Init(std::string_view class_name, std::string_view caption) {
  startup::Settings& s = startup::settings();
  data::TableSession& tables = services().tables;
  WindowSystem& ws = windows();

  // Por_Salir 0 means no countdown is running, and InWndProc 0 lets the first message into
  // WndProcPR.
  Por_Salir = 0;
  InWndProc = 0;
  Activo = 1;
  ID_MODULO = std::string(kMailServerModule);
  Do_Login = true;

  std::string frame_caption(caption);
  // A module row overrides the caption, the extension and the login choice; without one, the
  // defaults set above stay.
  if (const ModuleRow* module = find_module(ID_MODULO)) {
    frame_caption = std::string(module->caption);
    s.EXT_MODULO = std::string(module->extension);
    Do_Login = module->does_login;
  }
  // The table settings are synced here with the module's extension, and again after the system
  // tables load, so the session sees both.
  startup::sync_table_settings(s, tables);

  // On failure it returns before any global is set, so XAPPHANDLE and the window system's main
  // frame stay untouched.
  if (!MDIFrame::Init(class_name, frame_caption, "MDIFRAMEICON", 1, 1000)) return false;

  s.XAPPHANDLE = hwnd;
  s.XAPPSELF = static_cast<LR_APP*>(this);
  oApp = this;
  ws.set_main_frame(hwnd);

  LOAD_DEFMAIL(s, tables, services().mail_account);
  startup::load_system_tables(s, tables, kTrueColour);
  startup::sync_table_settings(s, tables);

  // The menu is built with key 0, no dialog and an empty business.
  MenuSet(0, nullptr, data::Value());
  m_toolbar = std::make_unique<MToolBar>(*this, "Toolbar");
  // The toolbar is wired only when its window exists; otherwise Toolbar stays 0 and toolbar_height
  // answers 0.
  if (m_toolbar->hWnd()) {
    Toolbar = m_toolbar->hWnd();
    m_toolbar->SETNEGOCIO();
    UpdateClient();
  }
  ACT_UID = -1;

  {
    // The businesses table lives only for this block. XMANEJO_TC is copied only when the table has
    // that field (FieldPos not 0).
    const std::unique_ptr<data::WDBTable> businesses = data::USE(tables, {}, "NEGOCIOS", "NEGOCIOS");
    businesses->Seek(data::Value(""));
    if (businesses->FieldPos("MANEJO_TC") != 0) s.XMANEJO_TC = businesses->FieldGet("MANEJO_TC");
  }

  // The module's temp folder is cleaned at start and again in LOGOUT_USER.
  clean_temp_folder(s.XTEMPPATH, s.EXT_MODULO);
  // The subclass goes in before kStartupCommand is posted, so that message passes through
  // WndProcPR and runs start_up_command once the loop turns.
  DoSubClPr(hwnd);
  ws.POSTMESSAGE(hwnd, kStartupCommand);
  StatusBar_ = StatusBar();
  m_status_window = std::make_unique<StatusWindow>(ws, StatusBar_);
  // A status window that could not be made is dropped, so status_window() answers 0.
  if (!m_status_window->create(hwnd)) m_status_window.reset();
  if (Toolbar) ws.SETDLGITEMTEXT(Toolbar, kUserField, s.XUSER_ABREVIA);
  ws.SETTIMER(hwnd, kShutdownCheckTimer, kShutdownCheckMs);
  load_text_search();
  return true;
}

void Principal::load_text_search() {
  startup::Settings& s = startup::settings();
  data::TableSession& tables = services().tables;
  // Without a search object it returns, leaving XTXT_SRCH_FILES as it was; otherwise the list is
  // rebuilt from the session's tables.
  m_text_search = data::start_text_search(tables, static_cast<LR_APP*>(this), s.XU_COMP.text());
  if (!m_text_search) return;
  s.XTXT_SRCH_FILES.clear();
  for (const data::TextSearchFile& file : tables.XTXT_SRCH_FILES) {
    s.XTXT_SRCH_FILES.push_back(startup::TextSearchFile{file.table, file.document_field});
  }
}

void Principal::DoSubClPr(Handle window) {
  // The previous procedure's level exists only after SUBCLASSWINDOW returns, so the lambda shares
  // it through this pointer and every call reads the value written below.
  auto next = std::make_shared<int>(0);
  *next = windows().SUBCLASSWINDOW(
      window,
      [this, next](Handle handle, MessageId message, const Param& wParam, const Param& lParam) {
        return WndProcPR(*next, handle, message, wParam, lParam);
      },
      MessageFilter::only({WM_MENURBUTTONUP, 123, WM_RBUTTONDOWN, WM_MENUSELECT, kTimer1Tick, kTimer2Tick,
                           kCountdownTick, 2218, kStartupCommand, WM_TIMER, WM_NCDESTROY, 28, WM_NCACTIVATE,
                           kSessionLock, kRightsCaptureOn, kRightsCaptureOff, WM_CLOSE}));
}

std::int64_t Principal::WndProcPR(int level, Handle window, MessageId message, const Param& wParam,
                                  const Param& lParam) {
  WindowSystem& ws = windows();
  // A message that arrives while another is being handled, such as one from the message box inside
  // Salir, goes straight to the base procedure, and so does every message once the process is
  // ending.
  if (InWndProc == 1 || is_ending()) return ws.CALLWINDOWPROC(level, window, message, wParam, lParam);
  // Clears InWndProc on every way out, a throwing handler included.
  struct Guard {
    int& flag;
    ~Guard() { flag = 0; }
  } guard{InWndProc};
  InWndProc = 1;

  switch (message) {
    case WM_CLOSE:
      Salir();  // The base procedure asks again through ONCLOSE; OK at either question ends the process.
      break;
    case WM_NCACTIVATE:
      Activo = wParam.number() == 0 ? 0 : 1;
      break;
    case kStartupCommand:
      start_up_command();
      break;
    case WM_TIMER:
      // Timer 1 and the shutdown timer both end in CHECK_QUIT, and the countdown timer ends in
      // countdown_tick. The work runs when the posted message comes back through this procedure,
      // while WM_TIMER itself still reaches the base procedure.
      switch (wParam.number()) {
        case 1: ws.POSTMESSAGE(hwnd, kTimer1Tick); break;
        case kShutdownCheckTimer: ws.POSTMESSAGE(hwnd, kTimer2Tick); break;
        case kCountdownTimer: ws.POSTMESSAGE(hwnd, kCountdownTick); break;
        default: break;
      }
      break;
    case kTimer1Tick:
    case kTimer2Tick:
      CHECK_QUIT();
      break;
    case kCountdownTick:
      countdown_tick();
      break;
    case WM_MENURBUTTONUP:
    case WM_RBUTTONDOWN:
      // A right click reposts WM_MENUSELECT for cual, the item the last WM_MENUSELECT recorded,
      // with lParam 99 marking it as a request for the access log. This happens only for
      // supervisors and only when the menu has that item.
      if (is_supervisor() && MENU && MENU->GetItem(cual)) ws.POSTMESSAGE(hwnd, WM_MENUSELECT, cual, 99);
      break;
    case WM_MENUSELECT:
      if (is_supervisor()) {
        // Every supervisor menu selection records the item; only lParam 99 opens the viewer. For
        // example, wParam 0x00010BA8 gives cual 2984.
        cual = static_cast<std::uint32_t>(C4W_LOWORD(wParam.number()));
        if (lParam.number() == 99) {
          if (const ui::AccessLogViewer* viewer = services().commands.access_log_viewer()) (*viewer)(*this, cual);
        }
      }
      break;
    default:
      break;  // 2223, 1030 and 1031: the mail server is exempt from the session lock and has no rights capture.
  }
  // Cleared before passing the message on, so messages sent while the base procedure handles this
  // one are handled again.
  InWndProc = 0;
  return ws.CALLWINDOWPROC(level, window, message, wParam, lParam);
}

void Principal::start_up_command() {
  // The command is posted, so the Notification Center opens through the menu's own handler on a
  // later turn.
  windows().POSTMESSAGE(hwnd, WM_COMMAND, kNotificationCenterCommand, 0);
  Show(SW_SHOWMINIMIZED);
}

Handle Principal::status_window() const { return m_status_window ? m_status_window->hwnd() : 0; }

bool Principal::is_supervisor() const { return is_one(startup::settings().XSUPERACCESS); }

void Principal::CHECK_QUIT() {
  // While the structure changes, or once a countdown is running (Por_Salir 1), the file is not
  // read at all.
  if (is_changing_structure() || Por_Salir != 0) return;
  startup::Settings& s = startup::settings();
  const std::filesystem::path file = s.program_folder.find(kShutdownRequestFile);
  std::error_code ec;
  // A missing file, or an error looking for it, means no request.
  if (!std::filesystem::is_regular_file(file, ec)) return;
  const data::Result<std::string> bytes = data::read_file_start(file, kShutdownRequestBytes);
  if (!bytes) return;  // Being rewritten by the administration program: looked at again in a minute.
  const ShutdownRequest request = read_shutdown_request(*bytes);
  // Clearing both exemptions makes the same request fall into the forced branch below, supervisors
  // included.
  if (request.cancels_exemptions) {
    s.XNO_SALIR = data::Value(0);
    s.XSUPERACCESS = data::Value(0);
  }
  if (!request.stops_module) return;
  WindowSystem& ws = windows();
  // A user is exempt when XNO_SALIR or XSUPERACCESS is set. Anyone else gets the alarm, Por_Salir
  // 1 and the countdown timer, and the tick count is stored as the start.
  if (!is_set(s.XNO_SALIR) && !is_set(s.XSUPERACCESS)) {
    open_alarm_window(ws, hwnd,
                      {"Debe salir del sistema en máximo 5 minutos!",
                       "Pasados los 5 minutos, el sistema automáticamente", "se cerrará."});
    Por_Salir = 1;
    ws.SETTIMER(hwnd, kCountdownTimer, kCountdownTickMs);
    Time_Salir = data::Value(static_cast<double>(ws.GETTICKCOUNT()));
  } else if (Time_Salir.is_empty()) {
    open_alarm_window(ws, hwnd,
                      {"Se ha solicitado a todos los usuarios", "salir del Sistema.",
                       "En _su_ calidad de Supervisor, Ud. NO será obligado"});
    Time_Salir = data::Value(startup::XTIME());
  }
}

void Principal::countdown_tick() {
  WindowSystem& ws = windows();
  if (is_changing_structure()) {
    ws.KILLTIMER(hwnd, kCountdownTimer);
    return;
  }
  // A supervisor is never forced out, and a Time_Salir that is not a number means no countdown has
  // begun.
  if (is_supervisor() || !Time_Salir.is_number()) return;
  // Unsigned 32-bit difference: right across the tick counter's wrap-around after 49.7 days.
  const auto started = static_cast<std::uint32_t>(static_cast<std::int32_t>(Time_Salir.number()));
  // For example, a start of 1 000 and a count of 301 000 give 300 000, which ends the process.
  const auto elapsed = static_cast<std::uint32_t>(ws.GETTICKCOUNT()) - started;
  if (elapsed >= kCountdownMs) EXIT_LOGIN();
}

bool Principal::Salir() {
  // When the process is already ending it answers true without asking, so a second WM_CLOSE shows
  // no box.
  if (is_ending()) return true;
  const int answer =
      windows().MESSAGE_BOX("¿Desea salir de la aplicación?", "Cierre de Aplicación", MB_OKCANCEL | MB_ICONQUESTION);
  if (answer != IDOK) return false;
  Exit();
  return true;
}

void Principal::Exit() {
  if (is_ending()) return;
  // The session row is closed before the process ends; EXIT_LOGIN alone skips this.
  LOGOUT_USER();
  EXIT_LOGIN();
}

void Principal::EXIT_LOGIN() {
  if (is_ending()) return;
  windows().KILLTIMER(hwnd, kShutdownCheckTimer);
  hFont = 0;
  startup::Settings& s = startup::settings();
  // The keep-alive table is closed only when XDUMMYADSTABLE holds a shared_ptr<WDBTable>; the
  // reset keeps it from being closed twice.
  if (auto* keep_alive = std::any_cast<std::shared_ptr<data::WDBTable>>(&s.XDUMMYADSTABLE)) {
    data::KILLTABLA(keep_alive->get());
    s.XDUMMYADSTABLE.reset();
  }
  end_process(0);
}

void Principal::LOGOUT_USER() {
  startup::Settings& s = startup::settings();
  // An empty XREC_E_S means no session row was recorded, so nothing is written.
  if (s.XREC_E_S.is_empty()) return;
  data::TableSession& tables = services().tables;
  const std::unique_ptr<data::WDBTable> sessions = data::USE(tables, {}, "LOG_E_S");
  // XREC_E_S holds the record number of the session row.
  sessions->GoTo(static_cast<std::uint32_t>(s.XREC_E_S.number()));
  // The exit date and time are written inside the modify lock.
  data::LOCK_FOR_MODIFY(tables);
  sessions->put("FECHA_SAL", data::Value(startup::XDATE()));
  sessions->put("HORA_SAL", data::Value(startup::XTIME()));
  data::UNLOCK_FOR_MODIFY(tables);
  data::KILLTABLA(sessions.get());
  clean_temp_folder(s.XTEMPPATH, s.EXT_MODULO);
}

void Principal::ADS_xINFO() {
  // The box is shown only under the ADSCDX driver; other drivers get the notice.
  if (startup::settings().DEF_RDD != "ADSCDX") {
    windows().MESSAGE_BOX("Servidor Advantage no disponible...", "", MB_OK);
    return;
  }
  const startup::Settings& s = startup::settings();
  const data::Result<data::TableServerInfo> info = data::table_server_info(services().tables);
  if (!info) return;  // The server cannot say: no box, as when it answers too little.
  // Both locking modes are the server's advisory locks, seen by every client; line 23 names the mode.
  const bool proprietary = s.ads_client.is_proprietary_locking.value_or(false);
  windows().MESSAGE_BOX("Sesiones: " + std::to_string(info->sessions) + "\nServer Versión: " + info->version +
                            "\nLocking Scheme: " + (proprietary ? "Propietario" : "Compatible") +
                            "\nRecord Cache: " + std::to_string(s.XADSCACHERECORDS),
                        "Versión Advantage Database Server", MB_OK);
}

// Sent, not posted, so it runs now through WndProcPR and Salir's question, as the close box does.
void Principal::SALIR_M() { windows().SENDMESSAGE(hwnd, WM_CLOSE); }

int Principal::toolbar_height() const {
  if (Toolbar == 0) return 0;
  // The height is taken from the toolbar window's rectangle.
  return windows().GETWINDOWRECT(Toolbar).height();
}

void Principal::MenuSet(int key, ui::WDIAG* dialog, const data::Value& business) {
  // Forwards to the shared menu builder with an empty value in the fourth place.
  shell::MenuSet(*this, key, dialog, data::Value(), business);
}

void Principal::NEW_LOG_DIAG(ui::LR_WDIALOG& dialog, std::string_view dialog_name) {
  startup::Settings& s = startup::settings();
  startup::NEW_LOG_DIAG(s, services().tables, *s.workstation_clock, &dialog, dialog_name);
}

void Principal::LocalExec() {
  data::WorkAreas& areas = services().tables.areas();
  // The work area is saved before the base pass, and it is reselected only when one (1 or more)
  // was current.
  const int area = areas.current();
  ui::DialogHost::LocalExec();
  if (area >= 1) areas.select(area);
}

}  // namespace shell
