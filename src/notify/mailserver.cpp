/*
 * Runs the mail Center, a dialog window whose cycle timer drives notify::DO_MAIL and whose
 * heartbeat timer stamps the program as alive. Init opens every table of kCenterTables, restores
 * the health record, creates the window and subclasses it for WM_TIMER so WndProcPr can dispatch
 * both timers. It then runs one cycle at once and only afterwards starts the heartbeat timer. Each
 * step method reports itself through on_step and hands its work to a run_ function or a notify
 * routine with the Center's tables and services. record_health writes each cycle's outcome to the
 * health file, and inWndProc, in_sending and inDoCheck keep one run from starting inside another.
 */
#include "notify/mailserver.h"

#include <array>
#include <ctime>
#include <string>
#include <utility>

#include "base/date.h"
#include "data/heartbeat.h"
#include "data/record_lock.h"
#include "base/text.h"
#include "data/use_table.h"
#include "notify/do_mail.h"
#include "notify/approvals_step.h"
#include "notify/followup/file_delivery.h"
#include "notify/followup/followup.h"
#include "notify/file_mail_steps.h"
#include "notify/occupancy_step.h"
#include "notify/replies_step.h"
#include "notify/outbox_transport.h"
#include "startup/clock_globals.h"
#include "startup/config_files.h"
#include "startup/settings.h"

namespace notify {

namespace {

using ui::platform::Handle;
using ui::platform::MessageFilter;
using ui::platform::MessageId;
using ui::platform::Param;

// One table handle of the Center: the member that holds it, the table and its controlling order.
struct CenterTable {
  // Member pointers let a single loop open every handle (AbrirBases) and close every handle
  // (CerrarBases) without naming each member.
  std::unique_ptr<data::WDBTable> MAILSERVER::*handle;
  std::string_view table;
  std::string_view order;
};

// In the order AbrirBases opens them. STAT_TIP is opened on STAT_TIP9, the order its one reader (the
// occupancy statistics) switches it to: the site catalogue has no tag named after the table.
const CenterTable kCenterTables[] = {
    {&MAILSERVER::CONC_PTO, "CONC_PTO", "CONC_PTO"},
    {&MAILSERVER::AB_E_PTO, "AB_E_PTO", "AB_E_PTO"},
    {&MAILSERVER::AB_D_PTO, "AB_D_PTO", "AB_D_PTO"},
    {&MAILSERVER::xAB_D_PTO, "AB_D_PTO", "AB_D_PTO"},
    {&MAILSERVER::DOCUMENT, "DOCUMENT", "DOCUMENT"},
    {&MAILSERVER::xAGE_RES, "AGE_RES", "AGE_RES"},
    {&MAILSERVER::TMP_PTO, "TMP_PTO.dbf", "TMP_1"},
    {&MAILSERVER::TMP_PTO2, "TMP_PTO2.DBF", "TMP_1"},
    {&MAILSERVER::DEFMAIL, "DEFMAIL", "DEFMAIL"},
    {&MAILSERVER::E_MSGS2, "E_MSGS", "E_MSGS4"},
    {&MAILSERVER::E2_MSGS, "E2_MSGS", "E2_MSGS"},
    {&MAILSERVER::DET_RES2, "DET_RES2", "DET_RES2"},
    {&MAILSERVER::DET_RES9, "DET_RES9", "DET_RES9"},
    {&MAILSERVER::MAIL_T, "MAIL_T", "MAIL_T"},
    {&MAILSERVER::MAIL_MM, "MAIL_MM", "MAIL_MM"},
    {&MAILSERVER::STAT_TIP, "STAT_TIP", "STAT_TIP9"},
    {&MAILSERVER::NEGOCIOS, "NEGOCIOS", "NEGOCIOS"},
    {&MAILSERVER::TIPO_ROM, "TIPO_ROM", "TIPO_ROM"},
    {&MAILSERVER::PAISES, "PAISES", "PAISES"},
    {&MAILSERVER::E_AGEN2, "E_AGEN2", "ORDEN17"},
    {&MAILSERVER::CLAS_ROM, "CLAS_ROM", "CLAS_ROM"},
    {&MAILSERVER::MAIL_P, "MAIL_P", "MAIL_P"},
    {&MAILSERVER::F_HOTEL, "F_HOTEL", "F_HOTEL"},
    {&MAILSERVER::F_HOTEL4, "F_HOTEL4", "F_HOTEL4"},
    {&MAILSERVER::E_FTP, "E_FTP", "E_FTP"},
};

// The labels of the fields the program writes, for the lines echoed when nobody sees the window.
struct StatusField {
  int id;
  std::string_view label;
};
// Each id is a status field on the window, paired with the label hook_status_fields puts before
// its new text.
constexpr StatusField kStatusFields[] = {
    {kFieldPending, "Pendientes:"},
    {kFieldStatus, "Status:"},
    {kFieldUp, "Up:"},
    {kFieldSent, "Enviados:"},
    {kFieldErrors, "Errores:"},
    {kFieldLastCode, "Ultimo Error Code registrado:"},
    {kFieldLastCodeAt, "Fecha/Hora:"},
};

// Identifier of the exit push button, also passed to Terminar as the dialog's result.
constexpr std::int64_t kSalir = 2;

// The date and time text written into the "Up:" field.
std::string now_text() { return data::DTOC(startup::XDATE()) + " " + startup::XTIME(); }

}  // namespace

// Converts DEFMAIL's MAX_WAIT2 seconds into the timer period: zero or a negative value gives one
// minute, otherwise the whole seconds times 1000, so 90.7 gives 90000 ms.
std::uint32_t cycle_period_millis(double max_wait2_seconds) {
  if (max_wait2_seconds <= 0) return kMinuteMillis;
  return static_cast<std::uint32_t>(max_wait2_seconds) * 1000U;
}

MAILSERVER::MAILSERVER(CenterServices& services) : m_services(services) {}

MAILSERVER::~MAILSERVER() = default;

MAILSERVER& MAILSERVER::NEW(const ui::DialogOwner& owner, std::string_view resource_name,
                            CenterServices& services) {
  // Adopted before construction runs, so that a run-time error of the first cycle leaves a Center
  // whose window, timers and tables stay owned.
  MAILSERVER& center = owner.host().adopt(std::make_unique<MAILSERVER>(services));
  center.Init(owner, resource_name);
  return center;
}

bool MAILSERVER::Init(const ui::DialogOwner& owner, std::string_view resource_name) {
  // Clears the report buffers and the step guards before any table is opened.
  xls_Tcuadro.clear();
  X_Header.clear();
  inDoCheck = 0;
  inSendMail = 0;
  // If a table cannot be opened, the tables already opened are closed, the failure is reported
  // through on_cannot_open and the error is rethrown to NEW's caller.
  try {
    AbrirBases();
  } catch (const std::exception& error) {
    CerrarBases();
    if (m_services.on_cannot_open) m_services.on_cannot_open(error.what());
    throw;
  }
  // The start time in seconds of the day, the reference that schedule_clock_allows compares later
  // times with.
  Last_Time = seconds_of_day(startup::XTIME());
  // The last send and poll of an earlier run stay known to the health check across a restart.
  if (data::Result<data::HealthRecord> earlier = data::read_health(startup::settings().program_folder); earlier) {
    m_health.last_send = earlier->last_send;
    m_health.last_poll = earlier->last_poll;
  }
  // Tick counts before the window exists come from the window system's clock all the same.
  Last_Poll = Last_Mail = Last_Check = owner.host().ws().GETTICKCOUNT();
  nSent = 0;
  nError = 0;

  // If the window cannot be made, the tables are closed and false is returned; no timer has been
  // set yet.
  if (!WDIAG::Init(owner, resource_name)) {
    CerrarBases();
    if (m_services.on_cannot_open) m_services.on_cannot_open("the window " + std::string(resource_name) + " could not be made");
    return false;
  }
  // Clicking any notification check box rewrites all of the flags through CONF_NOTIFICA.
  for (const NotificationKind& kind : kNotificationKinds) {
    Add(Make<ui::WCheckBox>(kind.check_box), [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
      CONF_NOTIFICA();
      return 0;
    });
  }
  Add(Make<ui::WPushButton>(kSalir), [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
    Terminar(kSalir);
    return 0;
  });
  // The status hooks go in before any field text is written, so the "Up:" value set below is
  // echoed too.
  hook_status_fields();
  CREATE(resource_name);

  heartbeat();
  // Both guards are cleared before subclassing, so the first timer tick is not mistaken for
  // reentry.
  inWndProc = 0;
  in_sending = 0;
  DoSubClss(hWnd());
  // DEFMAIL's first row holds the Center's settings; its MAX_WAIT2 sets the cycle period.
  DEFMAIL->GoTop();
  m_period_millis = cycle_period_millis(DEFMAIL->FieldGet("MAX_WAIT2").number());
  ws().SETTIMER(hWnd(), kCycleTimer, m_period_millis);
  Last_EV1 = Last_EV2 = Last_EV3 = Last_Mail = ticks();
  set_field_text(kFieldUp, now_text());
  for (const NotificationKind& kind : kNotificationKinds) {
    // A stored flag of 1 checks its box; any other value leaves the box clear.
    set_checked(kind.check_box, DEFMAIL->FieldGet(kind.flag).number() == 1);
  }

  // The heartbeat timer starts even when the first cycle fails: other programs of the suite judge
  // from it whether to send their mail themselves.
  try {
    DO_MAIL();
  } catch (...) {
    Last_EV1 = ticks();
    ws().SETTIMER(hWnd(), kHeartbeatTimer, kMinuteMillis);
    throw;
  }
  Last_EV1 = ticks();
  ws().SETTIMER(hWnd(), kHeartbeatTimer, kMinuteMillis);
  return true;
}

void MAILSERVER::AbrirBases() {
  // USE receives the Center as an LR_WDIALOG pointer, the same owner that FOLLOWUP and CHECK_E_FTP
  // give for their own tables.
  const std::any owner(static_cast<ui::LR_WDIALOG*>(this));
  for (const CenterTable& table : kCenterTables) {
    this->*table.handle = data::USE(m_services.session, owner, table.table, table.order);
  }
  // The business comes from DEFMAIL's first row (NEGOCIO_H); NEGOCIOS, F_HOTEL and F_HOTEL4 are
  // positioned on it for the steps that read them.
  DEFMAIL->GoTop();
  Negocio = DEFMAIL->FieldGet("NEGOCIO_H");
  NEGOCIOS->Seek(Negocio);
  F_HOTEL->Seek(Negocio);
  F_HOTEL4->Seek(Negocio);
}

void MAILSERVER::CerrarBases() {
  // The timers stop before the tables close, so no tick can start a cycle on closed handles.
  stop_timers();
  for (const CenterTable& table : kCenterTables) {
    data::KILLTABLA((this->*table.handle).get());
  }
}

void MAILSERVER::Terminar(std::int64_t result) {
  stop_timers();
  if (fnTrace) fnTrace->close();
  ENDDIALOG(result);
}

// Locks DEFMAIL's first row and writes every kind's flag as 1 or 0 from its box, whichever box was
// clicked.
void MAILSERVER::CONF_NOTIFICA() {
  DEFMAIL->GoTop();
  data::RecordLock lock{*DEFMAIL};
  for (const NotificationKind& kind : kNotificationKinds) {
    DEFMAIL->put(kind.flag, data::Value(is_checked(kind.check_box) ? 1 : 0));
  }
  lock.commit();
}

void MAILSERVER::DoSubClss(Handle window) {
  // Only WM_TIMER reaches WndProcPr; m_timer_level keeps the previous window procedure that
  // WndProcPr chains to.
  m_timer_level = ws().SUBCLASSWINDOW(
      window,
      guarded([this](Handle w, MessageId m, const Param& wp, const Param& lp) -> std::int64_t {
        return WndProcPr(m_timer_level, w, m, wp, lp);
      }),
      MessageFilter::only({ui::platform::WM_TIMER}));
}

std::int64_t MAILSERVER::WndProcPr(int previous, Handle window, MessageId message, const Param& wParam,
                                   const Param& lParam) {
  // While the guard below is held, a timer message pumped from inside a running cycle goes only to
  // the previous procedure, so a cycle never starts inside another.
  if (inWndProc == 1) return ws().CALLWINDOWPROC(previous, window, message, wParam, lParam);
  {
    const ReentryGuard running{inWndProc};
    if (wParam.number() == kCycleTimer) {
      // Last_Mail stamps the start of the cycle and Last_EV1 its end; an exception from DO_MAIL
      // skips the Last_EV1 stamp.
      Last_Mail = ticks();
      DO_MAIL();
      Last_EV1 = ticks();
    } else if (wParam.number() == kHeartbeatTimer) {
      heartbeat();
    }
  }
  // Every timer message, handled or not, still reaches the previous procedure.
  return ws().CALLWINDOWPROC(previous, window, message, wParam, lParam);
}

void MAILSERVER::DO_MAIL() {
  // A tick that comes due while the program is stopping starts nothing.
  if (data::StopRequest* stop = m_services.session.clock().stop(); stop && stop->is_requested()) return;
  if (in_sending != 0) return;  // A cycle is running further up the stack.
  // The main window handle is re-read from the settings on each cycle; set_main_title and
  // is_main_iconic use it.
  m_main_window = static_cast<Handle>(startup::settings().XAPPHANDLE);
  // Cleared so that record_health sees only this cycle's outcome.
  m_outcome = DispatchOutcome{};
  try {
    notify::DO_MAIL(*this, *DEFMAIL, startup::settings(), in_sending);
  } catch (const data::StopRequested&) {
    throw;
  } catch (const std::exception& error) {
    const std::string text = error.what();
    record_health(&text);
    throw;
  }
  record_health(nullptr);
}

void MAILSERVER::record_health(const std::string* error) {
  const std::int64_t now = std::time(nullptr);
  // Keeps the previous depth so growing_cycles can count consecutive cycles that sent nothing
  // while the outbox grew: from a depth of 5, 7 waiting and 0 sent adds one, while any send or a
  // depth that did not grow resets it to 0.
  const long long before = m_health.outbox_depth;
  m_health.last_cycle = now;
  if (m_outcome.sent > 0) m_health.last_send = now;
  m_health.outbox_depth = m_outcome.waiting;
  m_health.growing_cycles = (m_outcome.sent == 0 && m_outcome.waiting > before) ? m_health.growing_cycles + 1 : 0;
  const bool has_failed = error != nullptr || m_outcome.has_failed;
  // Counts consecutive failing cycles; a thrown error and a failure reported in the outcome both
  // count, and when both occur the outcome's error text is the one kept.
  m_health.failed_cycles = has_failed ? m_health.failed_cycles + 1 : 0;
  if (error) m_health.last_error = *error;
  if (m_outcome.has_failed) m_health.last_error = m_outcome.error;
  m_health.cycle_seconds = timer_period_seconds();
  if (E_MSGS2 && E_MSGS2->is_open()) {
    // Given-up rows sort after the waiting and sent ones (ENVIADO is the key's first digit).
    std::int64_t given_up = 0;
    // Counts rows from the first key "2" for as long as ENVIADO stays 2.
    for (E_MSGS2->Seek(data::Value("2")); !E_MSGS2->Eof() && E_MSGS2->get("ENVIADO").number() == 2; E_MSGS2->Skip())
      ++given_up;
    m_health.given_up = given_up;
  }
  // A health file that cannot be written shows as stale to the check, which is the truth.
  (void)data::write_health(startup::settings().program_folder, m_health);
  if (m_services.on_cycle_done) m_services.on_cycle_done(m_health);
}

void MAILSERVER::RESPONDER(int mode) {
  (void)mode;
  step_started("RESPONDER");
  // While the engine still shows a connection (XSEECONNECTED not empty), the poll is skipped and
  // the step says so; last_poll changes only after a poll that returned normally.
  if (!m_services.engine.XSEECONNECTED.is_empty()) {
    step_started("RESPONDER: connection open");
    return;
  }
  run_reply_poll(*this, m_services);
  m_health.last_poll = std::time(nullptr);
}

void MAILSERVER::CHECK_REQS() {
  step_started("CHECK_REQS");
  run_requisition_kind(*this, m_services.session);
}

void MAILSERVER::DO_CHECK() {
  step_started("DO_CHECK");
  // Schedule-bound steps run only when passes_schedule_clock allows them; the inDoCheck guard also
  // keeps a nested DO_CHECK from running.
  if (!schedule_clock_allows()) return;
  if (inDoCheck == 1) return;
  const ReentryGuard checking{inDoCheck};
  run_occupancy_kind(*this, m_services.session);
}

void MAILSERVER::CHECK_COMPRAS() {
  step_started("CHECK_COMPRAS");
  run_purchase_kind(*this, m_services.session);
}

void MAILSERVER::DO_MIN_MAX() {
  step_started("DO_MIN_MAX");
  if (!schedule_clock_allows()) return;
  run_min_max_kind(*this, m_services.session);
}

void MAILSERVER::CHECK_ACCIONES() {
  step_started("CHECK_ACCIONES");
  run_personnel_kind(*this, m_services.session);
}

void MAILSERVER::DO_CHECK_TOURS() {
  step_started("DO_CHECK_TOURS");
  if (!schedule_clock_allows()) return;
  run_tours_kind(*this, m_services.session);
}

void MAILSERVER::LOAD_MENUS_TOURS() {
  step_started("LOAD_MENUS_TOURS");
  run_menus_kind(*this, m_services.session);
}

void MAILSERVER::FOLLOWUP() {
  step_started("FOLLOWUP");
  const startup::Settings& settings = startup::settings();
  const std::any owner(static_cast<ui::LR_WDIALOG*>(this));
  const auto use = [&](std::string_view table, std::string_view order) {
    return data::USE(m_services.session, owner, table, order);
  };
  // The quote mail builder's companions, opened for the step and closed after it.
  const auto cenc_res = use("CENC_RES", "FOLLOW1"), vendedor = use("VENDEDOR", "VENDEDOR"),
             enc_rack = use("ENC_RACK", "ENC_RACK"), e_t_res = use("E_T_RES", "E_T_RES"),
             agencias = use("AGENCIAS", "AGENCIAS"), d_t_res = use("D_T_RES", "D_T_RES"),
             monedas = use("MONEDAS", "MONEDAS"), idiomas = use("IDIOMAS", "IDIOMAS"),
             cdet_rs1 = use("CDET_RS1", "DET_RES1"), cdet_rs2 = use("CDET_RS2", "DET_RES2"),
             negocios = use("NEGOCIOS", "NEGOCIOS");
  // The symbol of the hotel's reservation currency.
  const std::string business = data::ALLTRIM(Negocio.is_text() ? Negocio.text() : std::string());
  std::string symbol;
  F_HOTEL->Seek(Negocio);
  const std::string currency = data::ALLTRIM(F_HOTEL->get("MONEDA_RES").text());
  // MONEDAS is keyed by the business padded to 15 plus the currency padded to 4, so "H1" and "USD"
  // seek "H1", 13 blanks, "USD" and one blank. The row found must also carry the same CODIGO,
  // otherwise the symbol stays empty.
  if (!currency.empty() && monedas->Seek(data::Value(data::PADR(business, 15) + data::PADR(currency, 4))) &&
      data::ALLTRIM(monedas->get("CODIGO").text()) == currency) {
    symbol = data::ALLTRIM(monedas->get("SIMBOLO").text());
  }
  const OutboxPlace outbox{m_services.session, settings.program_folder, settings.XEMAILNAME, settings.XEMAILADDR};
  const ProgramClock clock;
  notify::FOLLOWUP(FollowUpContext{
      QuoteTables{*cenc_res, *vendedor, *enc_rack, *e_t_res, *agencias, *d_t_res, *monedas, *idiomas, *cdet_rs1,
                  *TIPO_ROM, *cdet_rs2, *F_HOTEL, *negocios},
      outbox, clock, business, symbol, settings.XEMAIL_CC1, settings.XEMAIL_CC2,
      [this](const std::string& text) { set_field_text(kFieldStatus, text); }});
  // Only the tables this step opened are closed; TIPO_ROM and F_HOTEL are the Center's own handles
  // and stay open.
  for (const auto* handle : {&cenc_res, &vendedor, &enc_rack, &e_t_res, &agencias, &d_t_res, &monedas, &idiomas,
                             &cdet_rs1, &cdet_rs2, &negocios}) {
    data::KILLTABLA(handle->get());
  }
}

void MAILSERVER::CHECK_E_FTP() {
  step_started("CHECK_E_FTP");
  const startup::Settings& settings = startup::settings();
  const std::any owner(static_cast<ui::LR_WDIALOG*>(this));
  const auto f_frm = data::USE(m_services.session, owner, "F_FRM", "F_FRM");
  const auto negocios = data::USE(m_services.session, owner, "NEGOCIOS", "NEGOCIOS");
  const OutboxPlace outbox{m_services.session, settings.program_folder, settings.XEMAILNAME, settings.XEMAILADDR};
  transport::FtpEngineState engine;
  // The program's stop request, as the mail transfers see it; a pending signal also counts where no
  // program set one up.
  const auto stopping = [this] {
    const auto& should_stop = m_services.account.should_stop;
    return (should_stop && should_stop()) || termination_pending();
  };
  // The callback handed to the transfers runs one multitask round, so the window keeps handling
  // messages while they work.
  transport::FtpContext ftp{engine, {}, [this] { multitask(1); }, stopping, m_services.load_ftp_engine,
                            m_services.account.accept_self_signed, m_services.account.ca_file};
  const ProgramClock clock;
  notify::CHECK_E_FTP(FileDeliveryContext{*E_FTP, *f_frm, *negocios, outbox, ftp, clock,
                                          [this](const std::string& text) { set_field_text(kFieldStatus, text); }});
  data::KILLTABLA(f_frm.get());
  data::KILLTABLA(negocios.get());
}

void MAILSERVER::dispatch_outbox() {
  step_started("dispatch");
  const startup::Settings& settings = startup::settings();
  transport::MailAccount& account = m_services.account;
  // The account is refreshed from the settings on every pass, so a changed mail setting counts
  // from the next dispatch.
  account.XEMAILHOST = settings.XEMAILHOST;
  account.XEMAILADDR = settings.XEMAILADDR;
  account.XEMAILNAME = settings.XEMAILNAME;
  account.XEMAIL_ID = settings.XEMAIL_ID;
  account.XEMAILDEST = settings.XEMAILDEST;
  account.XEMAILSEND = settings.XEMAILSEND;
  account.XEMAILAUTH = settings.XEMAILAUTH;
  account.XEMAIL_AU = settings.XEMAIL_AU;
  account.XEMAIL_AP = settings.XEMAIL_AP;
  // The ports are not reloaded by the cycle: they keep what start-up (or the settings dialog) set.
  const auto port = [](const data::Value& value) -> std::optional<int> {
    // A port that is not a positive number becomes nullopt: 587 stays 587, while 0 or a text gives
    // nullopt.
    if (!value.is_number() || value.number() <= 0) return std::nullopt;
    return static_cast<int>(value.number());
  };
  account.XEMAIL_SMTP_PORT = port(settings.XEMAIL_SMTP_PORT);
  account.XEMAIL_POP3_PORT = port(settings.XEMAIL_POP3_PORT);

  transport::MailContext mail{m_services.engine, account, settings.program_folder.root(), {}, m_services.load_engine};
  MailOperationsTransport transport{mail};
  const ProgramClock clock;
  // Read at every pass, so that a mapping added to the settings file counts from the next cycle.
  const data::WindowsPathMap windows_paths = data::WindowsPathMap::read(startup::own_ini_file(settings.program_folder));
  // m_outcome is passed in so that record_health can read what this pass sent and left waiting.
  notify::dispatch_outbox(DispatchContext{*this, *E_MSGS2, *E2_MSGS, transport, clock, settings.program_folder,
                                          settings.XEMAILHOST, settings.XEMAILADDR, nSent, nError, in_sending,
                                          m_services.session.clock().stop(), &windows_paths, &m_outcome});
}

void MAILSERVER::set_field_text(int id, const std::string& text) {
  // Without a window the text is dropped.
  if (hWnd()) ws().SETDLGITEMTEXT(hWnd(), id, text);
}

void MAILSERVER::set_main_title(const std::string& text) {
  if (m_main_window) ws().SETWINDOWTEXT(m_main_window, text);
}

bool MAILSERVER::is_main_iconic() const { return m_main_window != 0 && ws().ISICONIC(m_main_window); }

void MAILSERVER::repaint() {
  // Every change of a field reaches the display back end as it happens; nothing is left to paint.
}

void MAILSERVER::trace(std::string_view label) { WRITE_TRACE(fnTrace.get(), label); }

void MAILSERVER::multitask(int rounds) {
  // A pump supplied by the services takes precedence; otherwise the Center pumps its own window's
  // messages.
  if (m_services.multitask) {
    m_services.multitask(rounds);
  } else {
    ui::platform::MULTITASK(ws(), m_pump, rounds);
  }
}

void MAILSERVER::heartbeat() { startup::HEARTBEAT(data::kMailServerBeat, startup::XDATE(), startup::XTIME()); }

ui::Answer MAILSERVER::OnNCDESTROY(const Param& wParam, const Param& lParam) {
  // The tables close before the base class handles the window's destruction.
  CerrarBases();
  return WDIAG::OnNCDESTROY(wParam, lParam);
}

bool MAILSERVER::schedule_clock_allows() {
  return passes_schedule_clock(Last_Time, seconds_of_day(startup::XTIME()));
}

void MAILSERVER::step_started(std::string_view step) const {
  if (on_step) on_step(step);
}

void MAILSERVER::hook_status_fields() {
  if (!m_services.status_echo) return;
  // Each field's subclass echoes a line such as "Enviados: 12" whenever its text is set. level is
  // shared because the lambda is built before SUBCLASSWINDOW returns the previous procedure it
  // must chain to.
  for (const StatusField& field : kStatusFields) {
    const Handle window = item(field.id);
    auto level = std::make_shared<int>(0);
    *level = ws().SUBCLASSWINDOW(
        window,
        guarded([this, level, label = field.label](Handle w, MessageId m, const Param& wp,
                                                    const Param& lp) -> std::int64_t {
          if (m_services.status_echo) m_services.status_echo(std::string(label) + " " + data::ALLTRIM(lp.text()));
          return ws().CALLWINDOWPROC(*level, w, m, wp, lp);
        }),
        MessageFilter::only({ui::platform::WM_SETTEXT}));
  }
}

void MAILSERVER::stop_timers() {
  // Without a window there are no timers to kill.
  if (!hWnd()) return;
  ws().KILLTIMER(hWnd(), kCycleTimer);
  ws().KILLTIMER(hWnd(), kHeartbeatTimer);
}

std::int32_t MAILSERVER::ticks() const { return ws().GETTICKCOUNT(); }

}  // namespace notify
