#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/value.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"
#include "transport/mail_operations.h"
#include "ui/dialog_owner.h"
#include "ui/wdiag.h"

namespace notify {

// What the settings dialog works with besides its table.
struct MailSettingsServices {
  // The account every sender of the process uses. Its certificate and time-out switches are what a
  // test send uses too; its mail values are never changed by a test.
  const transport::MailAccount& account;
  // Runs after a save, once the process-wide settings hold the saved row: the program refreshes the
  // account above from them. Empty: nothing more to refresh.
  std::function<void()> refresh_account;
  // Makes the engine of a test send; empty: the real engine.
  transport::EngineLoader load_engine;
};

// The settings of the notification server ("Parámetros Globales Mail-Server"): the one DEFMAIL row
// in edit fields, saved with OK, and a test send with the values on screen. The test uses a copy of
// the process's account with the screen's values and an engine of its own, so neither the
// settings of the process nor a connection the Center holds are touched by it, whatever the operator
// does afterwards.
class EMAIL6 final : public ui::WDIAG {
 public:
  // Builds the window on `owner` and fills it from DEFMAIL's first row. `business` is what a new
  // DEFMAIL row gets in NEGOCIO. Without the resource "F_MAIL" the object has no window (the
  // operator was told); a missing DEFMAIL table throws data::RuntimeError.
  // Requires: `session` and `services.account` outlive the window.
  EMAIL6(const ui::DialogOwner& owner, data::TableSession& session, MailSettingsServices services,
         data::Value business);
  ~EMAIL6() override;

  // Stores the fields into DEFMAIL (appending the row when the table has none), reloads the
  // process-wide mail settings from it (startup::load_mail_settings, every field the Center and the
  // senders read), refreshes the account and closes. A port that is not a whole number from 0 to
  // 65535 is refused with a message naming the field; nothing is then stored and the dialog stays.
  bool SAVE_DATOS();
  // Sends the test message to "Destino para Errores:" with the values on screen. Answers the
  // engine's result: ≥ 0 when the message was sent, else the negative code, after the operator saw
  // the engine's error text.
  int TEST_IT();

  // The account a test send would use now: the process's account with the screen's values.
  transport::MailAccount screen_account();
  // The texts the wait window showed during the last test, in order.
  const std::vector<std::string>& test_progress() const { return m_progress; }

  const data::Value& Negocio() const { return m_business; }

 protected:
  ui::Answer OnNCDESTROY(const ui::platform::Param& wParam, const ui::platform::Param& lParam) override;

 private:
  void AbrirBases();
  void CerrarBases();
  void fill();
  void show_progress(ui::platform::Handle wait, const std::string& text);

  data::TableSession* m_session;
  MailSettingsServices m_services;
  data::Value m_business;
  std::unique_ptr<data::WDBTable> m_defmail;
  std::vector<std::string> m_progress;
};

// Opens the settings dialog: what "Parámetros Globales" (command 2987) runs. The host keeps the
// dialog object until its window is gone.
EMAIL6& open_mail_settings(const ui::DialogOwner& owner, data::TableSession& session, MailSettingsServices services,
                           const data::Value& business);

}  // namespace notify
