#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date.h"
#include "base/result.h"
#include "data/wtable_session.h"
#include "notify/approvals/approval_token.h"

namespace notify::approvals {

// A mail built from a template and a substitution list (the arguments of SEND_REGLAS used here).
struct TemplateMail {
  std::string negocio, hotel, to, subject, usuario;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string template_name;
  std::string images;
  int cr_tipo = 0;
};

// The generic notification of up to four texts (the arguments of SEND_NOTIFICATION used here).
struct TextMail {
  std::string negocio, hotel, to, subject, usuario;
  std::array<std::string, 4> textos, titulos;
};

// The outbox as the approval kinds use it; the Center gives its own. A queue call answers an Error
// when nothing was queued.
class ApprovalOutbox {
 public:
  virtual ~ApprovalOutbox() = default;
  virtual bool VALID_EMAIL(std::string_view address) const = 0;
  // Whether the site holds the template in its HTML folder.
  virtual bool has_template(std::string_view name) const = 0;
  [[nodiscard]] virtual data::Result<void> queue_template(const TemplateMail& mail) = 0;
  [[nodiscard]] virtual data::Result<void> queue_text(const TextMail& mail) = 0;
};

// What one run of an approval kind works on. `secret` is the site's token key, or null when it could
// not be read (purchase requests are then not sent: a request without a valid token could not be
// answered).
struct ApprovalRun {
  data::TableSession& session;
  std::string negocio;
  std::string hotel;   // NEGOCIOS->DESCRIP of the business.
  std::string sender;  // XEMAILADDR: the recipient's name of the purchase requests.
  data::Date today;    // XDATE()
  std::string now;     // XTIME(), "HH:MM:SS"
  const SiteSecret* secret = nullptr;
  ApprovalOutbox& outbox;
  std::function<void(const std::string& text)> status;
};

// What a run did, for the Center's trace, the tests and the benchmark.
struct ApprovalOutcome {
  int stages_open = 0;          // Stages the gate let through (and restamped).
  int reminders = 0;            // Requisition reminders queued.
  int requests = 0;             // Approval requests queued (purchases or personnel actions).
  int skipped = 0;              // Documents or recipients left as they were, each with a status line.
  std::uint64_t rows_read = 0;  // Rows the run positioned on, all tables together.
};

// CHECK_REQS: notification kind 1, the requisition reminders of the business.
ApprovalOutcome CHECK_REQS(ApprovalRun& run);

// CHECK_COMPRAS: notification kind 3, one approval request per waiting purchase and due approver,
// each purchase restamped (NUM_ENVIO, FECHA_ETAP, HORA_ETAP) under its record lock together with the
// queueing of its request, so a second run in the same minute queues nothing again. A purchase that
// another program holds locked, that has no lines or a bad line, or whose approver has no reply
// mailbox, is left as it was with a status line; so is everything when the template is missing.
ApprovalOutcome CHECK_COMPRAS(ApprovalRun& run);

// CHECK_ACCIONES: notification kind 5, one approval request per waiting personnel action and due
// approver of its stage and department ("ACCION1.HTM", with the action's description when the
// business's payroll settings ask for it), each action restamped under its record lock together with
// the queueing of its request. Left as they were, each with a status line: an action that another
// program holds locked, one whose type is unknown, an approver without a reply mailbox, and every
// action when the template or the site key is missing.
ApprovalOutcome CHECK_ACCIONES(ApprovalRun& run);

}  // namespace notify::approvals
