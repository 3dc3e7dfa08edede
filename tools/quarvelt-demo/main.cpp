// quarvelt-demo SITE: gives the demo site (qvtable demo-site) its mail templates and queues a few
// messages from its data in the outbox, through both enqueue operations, for the notification
// server to send on its first cycle. Prints one line per queued message.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "data/message_box_sink.h"
#include "data/program_folder.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "data/wtable_session.h"
#include "notify/outbox_queue.h"
#include "startup/settings.h"

namespace {

namespace fs = std::filesystem;

// 0 when every message was queued, 1 on any failure, 2 for a wrong command line.
constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// The generic notification's template: the standard placeholders of SEND_NOTIFICATION and the
// embedded image NOTIFICA.JPG as the first part of the message.
constexpr std::string_view kNotificaTemplate =
    "<html><head><meta charset=\"utf-8\"></head><body style=\"font-family: sans-serif\">\r\n"
    "<p><img src=\"cid:message-root.1\" width=\"48\" height=\"48\"></p>\r\n"
    "<h2>XHOTEL</h2>\r\n"
    "<p>Estimado(a) XUSUARIO:</p>\r\n"
    "<table>\r\n"
    "<tr><td><b>XTITULO1</b></td><td>XTEXTO1</td></tr>\r\n"
    "<tr><td><b>XTITULO2</b></td><td>XTEXTO2</td></tr>\r\n"
    "<tr><td><b>XTITULO3</b></td><td>XTEXTO3</td></tr>\r\n"
    "</table>\r\n"
    "<p><b>XDETALLE0</b> XDETALLE1</p>\r\n"
    "<p><small>Enviado el XFECHA por el centro de notificaciones QUARVELT.</small></p>\r\n"
    "</body></html>\r\n";

// A template of the kind SEND_REGLAS fills: its own placeholders besides the standard ones, and a
// local image that the expansion embeds.
constexpr std::string_view kCompraTemplate =
    "<html><head><meta charset=\"utf-8\"></head><body style=\"font-family: sans-serif\">\r\n"
    "<p><img src=\"LOGO.PNG\" width=\"48\" height=\"48\"></p>\r\n"
    "<h2>XHOTEL &mdash; XTITULO1</h2>\r\n"
    "<p>XUSUARIO, la compra <b>XMOVIMIENTO</b> (XDESCRIPCION) de XPROVEEDOR espera su autorizaci\xC3\xB3n.</p>\r\n"
    "<p>XROTULO1 XTITULO2</p>\r\n"
    "<p><small>XFECHA</small></p>\r\n"
    "</body></html>\r\n";

// Binary mode keeps the templates' \r\n as written; truncation replaces an older copy, and the
// stream's state after the write tells whether opening or writing failed.
bool write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The field's text with spaces trimmed at both ends.
std::string trimmed(const data::WDBTable& table, std::string_view field) {
  return data::ALLTRIM(table.FieldGet(field).text());
}

// A queued message goes to stdout with its outbox row; a failure goes to stderr with its error
// text, and the caller carries on.
void report(std::string_view operation, std::string_view to, const data::Result<notify::QueuedMessage>& queued) {
  if (queued) {
    std::cout << "queued with " << operation << ": row " << queued->recno << " to " << to << '\n';
  } else {
    std::cerr << "quarvelt-demo: " << operation << " to " << to << ": " << queued.error().text << '\n';
  }
}

int queue_demo_mail(const fs::path& site) {
  const data::ProgramFolder folder(site);
  const fs::path html = folder.find("HTML");
  // If the first template cannot be written, the second is not tried.
  if (!write_file(html / "NOTIFICA.HTM", kNotificaTemplate) || !write_file(html / "COMPRA.HTM", kCompraTemplate)) {
    std::cerr << "quarvelt-demo: cannot write the templates in " << html << '\n';
    return kFailure;
  }
  // The demo's only picture is its PNG logo; mail readers go by an image's bytes, not its name.
  std::error_code copy_error;
  // The error_code overload makes a missing logo a reported failure instead of an exception.
  fs::copy_file(folder.find("HTML/LOGO.PNG"), html / "NOTIFICA.JPG", fs::copy_options::overwrite_existing,
                copy_error);
  if (copy_error) {
    std::cerr << "quarvelt-demo: " << copy_error.message() << " (HTML/LOGO.PNG)\n";
    return kFailure;
  }

  data::HeadlessMessageBoxSink messages(std::cerr);
  data::SteadyRetryClock retry_clock;
  // Table messages go to stderr, since the tool has no window to show them in.
  data::TableSession session(data::TableSettings{site, "", 0, "", "MLS", "DBFCDX"}, messages, retry_clock);
  // The global settings point at the same folder the templates were written to.
  startup::settings().program_folder = folder;

  auto defmail = data::USE(session, {}, "DEFMAIL", "DEFMAIL");
  defmail->GoTop();
  // NEGOCIO_H of DEFMAIL's first row wins when it is not blank; otherwise NEGOCIO is used.
  const std::string negocio = trimmed(*defmail, "NEGOCIO_H").empty() ? trimmed(*defmail, "NEGOCIO")
                                                                      : trimmed(*defmail, "NEGOCIO_H");
  auto negocios = data::USE(session, {}, "NEGOCIOS", "NEGOCIOS");
  negocios->Seek(data::Value(negocio));
  // The business code stands in for the hotel name when NEGOCIOS has no row for it.
  const std::string hotel = negocios->Found() ? trimmed(*negocios, "DESCRIP") : negocio;
  // The sender's name and address come from DEFMAIL's USERNAME and USERADDR.
  const notify::OutboxPlace place{session, folder, trimmed(*defmail, "USERNAME"), trimmed(*defmail, "USERADDR")};

  // Every purchase waiting for authorisation, to the approvers of the NOTIFICA table.
  std::vector<std::string> approvers;
  auto notifica = data::USE(session, {}, "NOTIFICA");
  // Approvers are read once, before the purchase loop; each NOTIFICA row adds one address.
  for (notifica->GoTop(); !notifica->Eof(); notifica->Skip()) approvers.push_back(trimmed(*notifica, "EMAIL"));
  auto compras = data::USE(session, {}, "ENC_COM");
  int failures = 0;
  // One message per purchase and approver: three purchases and two approvers make six SEND_REGLAS
  // calls.
  for (compras->GoTop(); !compras->Eof(); compras->Skip()) {
    for (const std::string& approver : approvers) {
      notify::RulesMail mail;
      mail.negocio = negocio;
      mail.hotel = hotel;
      mail.to = approver;
      mail.subject = "Compra pendiente de autorizaci\xC3\xB3n: " + trimmed(*compras, "MOVIMIENTO");
      mail.usuario = "Gerencia";
      mail.titulo1 = "Compras por autorizar";
      // The stage date, as DTOC text, follows the label rotulo1 in the template.
      mail.titulo2 = data::DTOC(compras->FieldGet("FECHA_ETAP").date());
      mail.rotulo1 = "En espera desde el";
      // These fill the COMPRA template's own placeholders besides the standard ones.
      mail.pairs = {{"XMOVIMIENTO", trimmed(*compras, "MOVIMIENTO")},
                    {"XDESCRIPCION", trimmed(*compras, "DESCRIP")},
                    {"XPROVEEDOR", trimmed(*compras, "NOM_PROV")}};
      mail.template_name = "COMPRA.HTM";
      mail.cod_res = trimmed(*compras, "MOVIMIENTO");
      const auto queued = notify::SEND_REGLAS(place, mail);
      report("SEND_REGLAS", approver, queued);
      // A failed message is counted, and the loops go on with the rest.
      failures += queued ? 0 : 1;
    }
  }

  // A generic notification to the front desk, with the manager in copy.
  notify::Notification notice;
  notice.negocio = negocio;
  notice.hotel = hotel;
  notice.recipients = {"recepcion@demo.test", "gerencia@demo.test"};
  notice.subject = "Centro de notificaciones en marcha";
  notice.usuario = "Recepci\xC3\xB3n";
  // Six title and text slots, the last three blank; the NOTIFICA template shows only the first
  // three.
  notice.titulos = {"Servidor:", "Ciclo:", "Buzones:", "", "", ""};
  // MAX_WAIT2 gives the period in seconds; zero or less prints 60, as in "cada 60 segundos".
  const int period = static_cast<int>(defmail->FieldGet("MAX_WAIT2").number());
  notice.textos = {"QUARVELT MailServer", "cada " + std::to_string(period > 0 ? period : 60) + " segundos",
                   "Aprobaciones", "", "", ""};
  notice.detalle = "Este mensaje sali\xC3\xB3 de la bandeja compartida E_MSGS.";
  const auto queued = notify::SEND_NOTIFICATION(place, notice);
  report("SEND_NOTIFICATION", "recepcion@demo.test", queued);
  failures += queued ? 0 : 1;
  // kOk only when every enqueue, rules mails and the notice alike, succeeded.
  return failures == 0 ? kOk : kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the site folder, which must exist; an exception escaping the queueing is
  // printed and ends the run with 1.
  if (argc != 2) {
    std::cerr << "usage: quarvelt-demo SITE   (a site made by qvtable demo-site)\n";
    return kUsage;
  }
  const fs::path site = argv[1];
  if (!fs::is_directory(site)) {
    std::cerr << "quarvelt-demo: no such folder: " << site.string() << '\n';
    return kFailure;
  }
  try {
    return queue_demo_mail(site);
  } catch (const std::exception& error) {
    std::cerr << "quarvelt-demo: " << error.what() << '\n';
    return kFailure;
  }
}
