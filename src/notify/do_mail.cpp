#include "notify/do_mail.h"

#include "startup/defmail_settings.h"

namespace notify {

void DO_MAIL(CycleSteps& steps, data::WDBTable& defmail, startup::Settings& settings, int& in_sending) {
  if (in_sending != 0) return;
  const ReentryGuard sending{in_sending};

  // Replies first: an approval read now moves its document on, and the kinds below then mail the
  // next stage's approvers in this same cycle.
  steps.RESPONDER(1);

  defmail.GoTop();
  startup::load_mail_settings(defmail, settings, startup::DefmailFields::cycle);

  for (const NotificationKind& kind : kNotificationKinds) {
    // Exactly 1: a switch the settings dialog never wrote reads as blank, and blank is off.
    if (defmail.FieldGet(kind.flag).number() == 1) (steps.*kind.step)();
  }

  steps.FOLLOWUP();
  steps.CHECK_E_FTP();
  // Last, so that everything queued above leaves in this cycle.
  steps.dispatch_outbox();
}

}  // namespace notify
