#include "shell/app_application.h"

#include <cstdio>
#include <system_error>

#include "data/server_mode.h"
#include "data/use_table.h"
#include "base/text.h"
#include "startup/ads_def.h"
#include "notify/e_msgs_window.h"
#include "notify/email6_window.h"
#include "notify/mail_p_window.h"
#include "shell/frame_defmail.h"
#include "shell/log_diag_window.h"
#include "shell/app_multitask.h"
#include "shell/frame_messages.h"
#include "shell/menu_construction.h"
#include "startup/command_line.h"
#include "startup/settings.h"
#include "startup/system_tables.h"

namespace shell {

using namespace ui::platform;

namespace {

data::TableSettings table_settings(const std::filesystem::path& program_folder) {
  data::TableSettings settings;
  settings.program_folder = program_folder;
  return settings;
}

}  // namespace

Application::Application(WindowSystem& windows, const std::filesystem::path& program_folder)
    : m_windows(windows),
      m_messages(windows),
      m_tables(table_settings(program_folder), m_messages, m_retry_clock),
      m_services{windows, m_tables, m_mail_account, m_commands},
      m_center{m_tables, m_mail_account, m_mail_engine, [&windows](int rounds) { MULTITASK(windows, rounds); }, {}, {},
               {}} {
  m_retry_clock.set_stop(&m_stop);
  m_mail_account.should_stop = [this] { return m_stop.is_requested(); };
  startup::reset_settings();
  startup::Settings& s = startup::settings();
  s.program_folder = data::ProgramFolder(program_folder);
  s.PATH = (program_folder / "").string();
  register_commands();
}

void Application::register_commands() {
  m_commands.add(kOutboxLogCommand, [this](ui::DialogHost& host) {
    notify::open_outbox_log(host, m_tables, startup::settings().XU_COMP);
  });
  m_commands.add(kNotificationCenterCommand, [this](ui::DialogHost& host) {
    notify::MAILSERVER::NEW(host, "MAILSERVER", m_center);
  });
  m_commands.add(kMailboxesCommand, [this](ui::DialogHost& host) {
    notify::open_mailboxes(host, m_tables, current_business());
  });
  const auto on_mailboxes = [](void (*operation)(notify::MAIL_P&)) {
    return [operation](ui::WDIAG& dialog) {
      if (auto* mailboxes = dynamic_cast<notify::MAIL_P*>(&dialog)) operation(*mailboxes);
    };
  };
  m_commands.add_method("ADD_MAIL", on_mailboxes([](notify::MAIL_P& dialog) { dialog.ADD_MAIL(); }));
  m_commands.add_method("MOD_MAIL", on_mailboxes([](notify::MAIL_P& dialog) { dialog.MOD_MAIL(); }));
  m_commands.add_method("DEL_MAIL", on_mailboxes([](notify::MAIL_P& dialog) { dialog.DEL_MAIL(); }));
  m_commands.add(kMailSettingsCommand, [this](ui::DialogHost& host) {
    notify::MailSettingsServices services{
        m_mail_account, [this] { fill_mail_account(startup::settings(), m_mail_account); }, {}};
    notify::open_mail_settings(host, m_tables, std::move(services), current_business());
  });
  // A supervisor's right click on a menu item shows who opened that command.
  m_commands.set_access_log_viewer([this](ui::DialogHost& host, std::uint32_t command) {
    try {
      host.adopt(std::make_unique<LOG_DIAG>(host, m_tables, "LOG_DIAG", static_cast<std::int64_t>(command)));
    } catch (const data::RuntimeError& error) {
      host.ws().MESSAGE_BOX(std::string("No se puede mostrar el registro de accesos: ") + error.what(), "Error",
                            MB_OK | MB_ICONSTOP);
    }
  });
}

data::Value Application::current_business() const {
  // The frame's business until the toolbar offers a choice of its own.
  if (m_frame && !m_frame->ACT_NEG.is_empty()) return m_frame->ACT_NEG;
  return startup::settings().XU_COMP;
}

Application::~Application() {
  startup::Settings& s = startup::settings();
  // The settings outlive the application: nothing in them may point at what dies here.
  if (auto* keep_alive = std::any_cast<std::shared_ptr<data::WDBTable>>(&s.XDUMMYADSTABLE)) {
    data::KILLTABLA(keep_alive->get());
  }
  s.XDUMMYADSTABLE.reset();
  s.OCURMENU.reset();
  s.OSTACK.reset();
  s.OAPP.reset();
  s.XAPPSELF.reset();
  s.XAPPHANDLE = 0;
  m_frame.reset();
}

void Application::run_unattended(std::function<void(std::string_view line)> log) {
  m_messages.set_answers_at_once(true);
  m_is_unattended = true;
  m_center.on_cannot_open = [this, log = std::move(log)](std::string_view reason) {
    if (log) log("the Notification Center cannot open: " + std::string(reason) + "; the program ends");
    if (m_frame) m_frame->end_process(startup::kExitFailure);
  };
}

bool Application::choose_storage() {
  startup::Settings& s = startup::settings();
  std::error_code ec;
  const std::filesystem::path ads_def = s.program_folder.find("ADS.DEF");
  if (!std::filesystem::exists(ads_def, ec)) {
    s.DEF_RDD = "DBFCDX";
    startup::sync_table_settings(s, m_tables);
    return true;
  }
  // Server mode: line 1 of ADS.DEF is the database server's libpq connection string.
  const std::vector<std::string> lines = startup::GET_A_ADS(ads_def);
  for (std::size_t i = 0; i < lines.size() && i < s.XADSPARAMS.size(); ++i) s.XADSPARAMS[i] = lines[i];
  startup::SET_ADS_PARAMS(lines);
  const std::string conninfo = lines.empty() ? std::string() : data::ALLTRIM(lines[0]);
  if (conninfo.empty() || !data::is_table_server_running(conninfo)) {
    const std::string reason = conninfo.empty() ? std::string("ADS.DEF has no connection string on line 1")
                                                : data::table_server_fault(conninfo);
    m_windows.MESSAGE_BOX("Servidor Advantage Database Server no localizable\nError: " + reason, "", MB_OK);
    return false;
  }
  const data::Result<void> connected = data::connect_table_server(m_tables, conninfo, s.XADSCACHERECORDS);
  s.XADS_MYCONNECTION = static_cast<bool>(connected);
  if (!connected) {
    m_windows.MESSAGE_BOX("No se pudo establecer ADSCONNECT60\n" + connected.error().text, "Atención", 16);
  } else {
    s.server_clock = data::table_server_clock(m_tables);
  }
  s.DEF_RDD = "ADSCDX";
  s.XADSDIRECTORY = lines[0];
  startup::sync_table_settings(s, m_tables);
  return true;
}

void Application::open_keep_alive_table() {
  startup::Settings& s = startup::settings();
  std::error_code ec;
  if (!std::filesystem::exists(s.program_folder.find("BASES/DUMMYADS.DBF"), ec)) return;
  s.XDUMMYADSTABLE = std::shared_ptr<data::WDBTable>(data::USE(m_tables, {}, "DUMMYADS"));
}

void Application::fade_in() {
  // The window system has no translucent windows, so the fade is the plain maximised show; with a
  // compositor the display back end may animate it.
  m_windows.SHOWWINDOW(m_frame->hwnd, SW_SHOWMAXIMIZED);
}

bool Application::start() {
  startup::Settings& s = startup::settings();
  // Spanish texts, the default code page and hidden deleted rows are how the data layer always works.
  if (!choose_storage()) return false;  // An unreachable server ends the process before any window.
  s.XREMOTE_SESSION = 0;  // No remote-desktop sessions on this system: the frame may fade in.
  s.PATH = (s.program_folder.root() / "").string();
  open_keep_alive_table();
  s.XLOGOFILE = "";  // The site's logo is a deployment value; none is set here.

  m_frame = std::make_unique<Principal>(m_services);
  m_frame->is_attended = !m_is_unattended;
  if (!m_frame->Init("QUARVELT32", "QUARVELT32")) return false;
  if (s.XDOTRANSPARENCY == 1 && s.XREMOTE_SESSION == 0) {
    fade_in();
  } else {
    m_windows.SHOWWINDOW(m_frame->hwnd, SW_SHOWMAXIMIZED);
  }
  m_frame->LUSENOEDITCOLOR(true);
  m_frame->NETWORKREFRESH(false);
  m_frame->SET_CUTTEXTMODE(true);
  // Dates: DTOC gives "dd/mm/yy" and two-digit years count from the epoch 1980 everywhere in the
  // data layer, which is the setting the program runs with; there is nothing to switch.
  return true;
}

int Application::run() {
  const int code = m_frame->Exec22();
  try {
    m_tables.areas().close_all();
  } catch (const data::RuntimeError& error) {
    std::fprintf(stderr, "closing the tables: %s\n", error.what());
  }
  return code;
}

}  // namespace shell
