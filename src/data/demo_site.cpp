/*
 * Builds a whole demo site: an empty site from the SiteBuilder, then files in the program folder
 * and rows in many tables for one demo business, so the notifications have something to send on
 * their first cycle. create_demo_site writes its files and rows in a fixed sequence and reads the
 * date and time once from the clock. It hands the session to the occupancy, tours-and-stock and
 * approvals seeders. The mail settings, mailboxes and FTP server take the sandbox's host, ports
 * and credentials. A failed file write ends the call with an Io error and leaves what was written
 * before it. install_demo_templates copies a folder of templates into the site's HTML folder.
 */
#include "data/demo_site.h"

#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "base/number_format.h"
#include "data/demo_approvals.h"
#include "data/demo_occupancy.h"
#include "data/demo_tours_stock.h"
#include "data/record_change.h"
#include "base/runtime_error.h"
#include "data/use_table.h"

namespace data {
namespace {

using Row = std::vector<std::pair<std::string_view, Value>>;

// A 1×1 PNG: the image the HTML row embeds.
constexpr unsigned char kPixelPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                       0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                       0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
                                       0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                                       0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
                                       0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Midnight itself is never due (no moment lies before it), so the first time is one second later.
constexpr std::string_view kAllDay = "00:00:01,06:00:00,12:00:00,18:00:00";

// Each row is opened with ADD_NEW_REC and closed with UNLOCK_NEW_REC on the session, with its
// fields put through this table's handle in between. The handle is released when the function
// returns.
void append_rows(TableSession& session, std::string_view table, const std::vector<Row>& rows) {
  std::unique_ptr<WDBTable> handle = USE(session, {}, table);
  for (const Row& row : rows) {
    ADD_NEW_REC(session);
    for (const auto& [field, value] : row) handle->put(field, value);
    UNLOCK_NEW_REC(session);
  }
}

// The stream state is checked after close, so a failure to open, to write or to flush on closing
// all give the Io error that names the file. The file is truncated first, so rewriting replaces
// its old content.
Result<void> write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return Error{static_cast<int>(TableErrorCode::Io), "cannot write " + file.string()};
  return {};
}

// A recipient row sent to at every hour of every day, with `extra` fields after the schedule.
Row weekly_schedule(std::string_view destination, const Row& extra = {}) {
  // The seven day fields each get kAllDay and the `extra` fields follow them. A row reads NEGOCIO,
  // DESTINO, the seven schedules, then the extras.
  Row row{{"NEGOCIO", Value(kDemoBusiness)}, {"DESTINO", Value(destination)}};
  for (std::string_view day : {"L_HORA", "K_HORA", "M_HORA", "J_HORA", "V_HORA", "S_HORA", "D_HORA"}) {
    row.emplace_back(day, Value(kAllDay));
  }
  row.insert(row.end(), extra.begin(), extra.end());
  return row;
}

}  // namespace

Result<void> create_demo_site(const SiteBuilder& builder, TableSession& session,
                              const std::filesystem::path& program_folder, const DemoMailSandbox& sandbox,
                              const Clock& clock) {
  // A failing builder ends the call before any file or row is written.
  Result<std::vector<std::filesystem::path>> site = builder.create_empty_site(program_folder);
  if (!site) return site.error();
  session.settings.program_folder = program_folder;
  // Both values are read once, so every row built below shares one date and one time, even if the
  // build crosses midnight.
  const Date today = clock.today();
  const std::string now = clock.time_of_day();
  const Value business(kDemoBusiness);

  // The HTML body is written into MAIL/SEND under this name, and the second E_MSGS row names it in
  // HTML_FILE.
  const std::string body_file = "T0000001.HTM";
  // The pixel bytes are written as they are, through a char view of the unsigned array.
  if (Result<void> ok =
          write_file(program_folder / "HTML" / "LOGO.PNG",
                     std::string_view(reinterpret_cast<const char*>(kPixelPng), sizeof kPixelPng));
      !ok) {
    return ok;
  }
  if (Result<void> ok =
          write_file(program_folder / "MAIL" / "SEND" / body_file,
                     "<html><body><p><img src=\"cid:message-root.1\"></p>"
                     "<h1>Hotel Demostraci\xC3\xB3n</h1><p>Bienvenido al centro de notificaciones.</p>"
                     "</body></html>\r\n");
      !ok) {
    return ok;
  }

  // Every other row carries NEGOCIO equal to this row's CODIGO, kDemoBusiness.
  append_rows(session, "NEGOCIOS",
              {{{"CODIGO", business},
                {"DESCRIP", Value("Hotel Demostraci\xC3\xB3n")},
                {"MONEDA_CON", Value("USD")}}});
  // The SMTP and POP3 entries both take the sandbox host, with its ports, user and password.
  append_rows(session, "DEFMAIL",
              {{{"NEGOCIO", business},
                {"NEGOCIO_H", business},
                {"CLASE_HOT", Value("STD")},
                {"HOST", Value(sandbox.host)},
                {"POP3", Value(sandbox.host)},
                {"USERNAME", Value("Notificaciones QUARVELT")},
                {"USERADDR", Value("notifica@demo.test")},
                {"DESTINO", Value("admin@demo.test")},
                {"ID_NAME", Value("HOTEL1 DEMO")},
                {"SENDMAIL", Value(1)},
                {"AUTORIZA", Value(1)},
                {"AUTH_USER", Value(sandbox.user)},
                {"AUTH_PASS", Value(sandbox.password)},
                {"SMTP_PORT", Value(sandbox.smtp_port)},
                {"POP3_PORT", Value(sandbox.pop3_port)},
                {"NOTIFICA1", Value(1)},
                {"NOTIFICA2", Value(1)},
                {"NOTIFICA3", Value(1)},
                {"NOTIFICA4", Value(1)},
                {"NOTIFICA5", Value(1)},
                {"NOTIFICA6", Value(1)},
                {"NOTIFICA7", Value(1)},
                {"MAX_WAIT2", Value(60)}}});
  append_rows(session, "F_SYS",
              {{{"T_FONT", Value("Arial")},
                {"T_SIZE", Value(8)},
                {"P_FONT", Value("Calibri")},
                {"GRAYED", Value(1)},
                {"MULTITASK", Value(3)}}});
  append_rows(session, "FONTS",
              {{{"T_FONT", Value("Arial")}},
               {{"T_FONT", Value("Calibri")}},
               {{"T_FONT", Value("Tahoma")}},
               {{"T_FONT", Value("Times New Roman")}}});
  // Two ready outbox rows: the dispatcher sends them on its first cycle.
  const std::string key = DTOS(today);
  // Each MAIL key is the DTOS text of today followed by STR of the message number, so the two rows
  // get distinct keys. The second is an HTML message naming the body file written above and
  // LOGO.PNG to embed.
  append_rows(session, "E_MSGS",
              {{{"FECHA", Value(today)},
                {"HORA", Value(now)},
                {"MAIL", Value(key + STR(1, 10))},
                {"NEGOCIO", business},
                {"TO_USER", Value("recepcion@demo.test")},
                {"SUBJECT", Value("Prueba de texto")},
                {"BODY", Value("Mensaje de prueba del centro de notificaciones.\r\n")},
                {"HTML", Value(0)},
                {"LISTO", Value(1)}},
               {{"FECHA", Value(today)},
                {"HORA", Value(now)},
                {"MAIL", Value(key + STR(2, 10))},
                {"NEGOCIO", business},
                {"TO_USER", Value("gerencia@demo.test")},
                {"CC1", Value("recepcion@demo.test")},
                {"SUBJECT", Value("Prueba HTML con imagen")},
                {"HTML", Value(1)},
                {"HTML_FILE", Value(body_file)},
                {"HTML_EMBED", Value("LOGO.PNG")},
                {"LISTO", Value(1)}}});
  // A recipient or approver for each notification kind.
  append_rows(session, "MAIL_T",
              {weekly_schedule("gerencia@demo.test",
                               {{"NOMBRE", Value("Gerencia")}, {"INFORME1", Value(1)}, {"GEN_TOPE1", Value(1)}})});
  // The occupancy and tours-and-stock seeders use this same session and `today`.
  append_demo_occupancy(session, today);
  append_demo_tours_and_stock(session, today);
  append_rows(session, "MAIL_MM", {weekly_schedule("compras@demo.test", {{"NOMBRE", Value("Compras")}})});
  append_rows(session, "MAIL_R", {weekly_schedule("tours@demo.test")});
  // The first mailbox's CASILLERO is sandbox.user, the same name that NOTIFICA's PROG_MAIL and
  // append_demo_approvals receive. Its TIPO is 3, against 0 for the forecast mailbox.
  append_rows(session, "MAIL_P",
              {{{"CASILLERO", Value(sandbox.user)},
                {"DESCRIP", Value("Aprobaciones")},
                {"PASSWORD", Value(sandbox.password)},
                {"HOST", Value(sandbox.host)},
                {"IMAP", Value(0)},
                {"PORT_IN", Value(sandbox.pop3_port)},
                {"EMAIL", Value("notifica@demo.test")},
                {"NEGOCIO", business},
                {"TIPO", Value(3)}},
               // The forecast mailbox: a "FORECAST" mail from a forecast recipient (MAIL_T) is
               // answered with the hotel's occupancy forecast.
               {{"CASILLERO", Value("pronostico")},
                {"DESCRIP", Value("Pronóstico de ocupación")},
                {"PASSWORD", Value(sandbox.password)},
                {"HOST", Value(sandbox.host)},
                {"IMAP", Value(0)},
                {"PORT_IN", Value(sandbox.pop3_port)},
                {"EMAIL", Value("pronostico@demo.test")},
                {"NEGOCIO", business},
                {"TIPO", Value(0)}}});
  append_rows(session, "ETAPAS_C",
              {{{"NEGOCIO", business},
                {"CODIGO", Value("0001")},
                {"DESCRIP", Value("Gerencia")},
                {"NOTIFICAR1", Value(1)},
                {"HORA1", Value("00:00:00")},
                {"HORA2", Value("23:59:59")}}});
  append_rows(session, "NOTIFICA",
              {{{"NEGOCIO", business},
                {"EMAIL", Value("gerencia@demo.test")},
                {"PROG_MAIL", Value(sandbox.user)},
                {"ETAPAS_2", Value("[0001]")}}});
  // A file waiting in the FTP delivery queue, its notice template, and the business's FTP server:
  // switched off here, the demo script points it at its sandbox and switches it on.
  const std::filesystem::path exports = program_folder / "EXPORT";
  std::error_code made_exports;
  // An error in creating the folder stays in made_exports and is not returned. If the folder is
  // then missing, the write below fails and returns the Io error. The CSV row carries DTOC's text
  // of today.
  std::filesystem::create_directories(exports, made_exports);
  if (Result<void> ok = write_file(exports / "OCUPACION.CSV",
                                   "Fecha;Habitaciones;Ocupadas;Ocupaci\xC3\xB3n\r\n" + DTOC(today) + ";40;31;77.5%\r\n");
      !ok) {
    return ok;
  }
  // AVISO.HTM is the template named by E_FTP below, and COT2 to COT4 are the ones E_T_RES lists.
  // The X-prefixed words are written as they stand.
  const std::pair<const char*, const char*> kTemplates[] = {
      {"AVISO.HTM",
       "<html><body><p><img src=\"LOGO.PNG\"></p><p>Estimado(a) XDESTINATARIO:</p>"
       "<p>XHOTEL le ha enviado un archivo. Puede descargarlo en "
       "<a href=\"XENCUESTA\">XENCUESTA</a>.</p><p>XFECHA</p></body></html>\r\n"},
      {"COT2.HTM",
       "<html><body><p><img src=\"LOGO.PNG\"></p><h2>XHOTEL</h2><p>Estimado(a) XHUESPED:</p>"
       "<p>Le recordamos su cotizaci\xC3\xB3n XCOTIZACION (XTIPO_RES) del XLLEGADA al XSALIDA, XNOCHES noches:</p>"
       "<table border=\"1\"><tr><th>Habitaci\xC3\xB3n</th><th>Noches</th><th>Tarifa</th><th>Importe</th></tr>"
       "XHABITACIONES</table><p>Total: XTOTAL</p>"
       "<p>Le atiende XVENDEDOR (XCORREO_VENDEDOR). Agencia: XAGENCIA</p></body></html>\r\n"},
      {"COT3.HTM",
       "<html><body><h2>XHOTEL</h2><p>Estimado(a) XHUESPED:</p>"
       "<p>Su cotizaci\xC3\xB3n XCOTIZACION sigue disponible por XTOTAL (XNOCHES noches desde el XLLEGADA).</p>"
       "<table border=\"1\">XHABITACIONES</table><p>XVENDEDOR - XCORREO_VENDEDOR</p></body></html>\r\n"},
      {"COT4.HTM",
       "<html><body><h2>XHOTEL</h2><p>Estimado(a) XHUESPED:</p>"
       "<p>Gracias por su inter\xC3\xA9s en XHOTEL. Esperamos recibirle pronto.</p>"
       "<p>XVENDEDOR</p></body></html>\r\n"},
  };
  // Stops at the first template that cannot be written.
  for (const auto& [name, text] : kTemplates) {
    if (Result<void> ok = write_file(program_folder / "HTML" / name, text); !ok) return ok;
  }
  // FTP_URL is built from the same sandbox host and the folder set in FTP_DIR.
  append_rows(session, "F_FRM",
              {{{"NEGOCIO", business},
                {"FTP_HOST", Value(sandbox.host)},
                {"FTP_USER", Value("hotel1")},
                {"FTP_DIR", Value("reportes")},
                {"FTP_URL", Value("ftp://" + sandbox.host + "/reportes/")},
                {"ACTIVO", Value(0)}}});
  append_rows(session, "E_FTP",
              {{{"NEGOCIO", business},
                {"ENVIADO", Value(0)},
                {"FILE_DIR", Value(exports.string())},
                {"ARCHIVO", Value("OCUPACION.CSV")},
                {"TO_USER", Value("gerencia@demo.test")},
                {"PLANTILLA", Value("AVISO.HTM")},
                {"DESCRIP", Value("Archivo de ocupaci\xC3\xB3n disponible")}}});
  // A quote whose first follow-up is due at once and whose other two come later.
  append_rows(session, "F_HOTEL", {{{"NEGOCIO", business}, {"MONEDA_RES", Value("USD")}}});
  // USD is both the reservation currency set in F_HOTEL just above and the currency in NEGOCIOS.
  append_rows(session, "MONEDAS",
              {{{"NEGOCIO", business}, {"CODIGO", Value("USD")}, {"DESCRIP", Value("D\xC3\xB3lar")},
                {"SIMBOLO", Value("US$")}}});
  append_rows(session, "TIPO_ROM",
              {{{"NEGOCIO", business}, {"CODIGO", Value("DBL")}, {"DESCRIP", Value("Doble Superior")}}});
  append_rows(session, "VENDEDOR",
              {{{"NEGOCIO", business}, {"CODIGO", Value("V1")}, {"NOMBRE", Value("Reservaciones Demo")},
                {"EMAIL", Value("reservas@demo.test")}}});
  append_rows(session, "AGENCIAS",
              {{{"NEGOCIO", business}, {"CODIGO", Value("DIRECTO")}, {"NOMBRE", Value("Venta directa")}}});
  append_rows(session, "E_T_RES",
              {{{"NEGOCIO", business}, {"CODIGO", Value("WEB")}, {"DESCRIP", Value("Cotizaci\xC3\xB3n web")},
                {"HTML_COT2", Value("COT2.HTM")}, {"HTML_COT3", Value("COT3.HTM")},
                {"HTML_COT4", Value("COT4.HTM")}}});
  // A three-night stay from today + 30 to today + 33. The first follow-up has no date of its own,
  // while the second and third fall on today + 7 and today + 14 at 09:00. TIPO_RES, VENDEDOR and
  // AGENCIA are the codes appended just above.
  append_rows(session, "CENC_RES",
              {{{"NEGOCIO", business}, {"CODIGO", Value("COT-0001")}, {"EMAIL", Value("huesped@demo.test")},
                {"NOMBRE", Value("Ana Mart\xC3\xADnez")}, {"F_LLEGADA", Value(today + 30)},
                {"F_SALIDA", Value(today + 33)}, {"TIPO_RES", Value("WEB")}, {"VENDEDOR", Value("V1")},
                {"AGENCIA", Value("DIRECTO")}, {"FOLLOW1", Value(1)}, {"FOLLOW2", Value(1)}, {"FOLLOW3", Value(1)},
                {"D_FOLLOW2", Value(today + 7)}, {"H_FOLLOW2", Value("09:00")}, {"D_FOLLOW3", Value(today + 14)},
                {"H_FOLLOW3", Value("09:00")}, {"ESTADO", Value(1)}}});
  // One double room for COT-0001, priced at 120 for adults and 30 for children.
  append_rows(session, "CDET_RS1",
              {{{"NEGOCIO", business}, {"COD_RES", Value("COT-0001")}, {"COD_HAB", Value("101")},
                {"CODIGO", Value("DBL")}, {"P_ADULT_R", Value(120.0)}, {"P_NINHO_R", Value(30.0)}}});
  // OC-0001 has waited at stage 0001 since yesterday at 08:00; append_demo_approvals adds its
  // lines and supplier.
  append_rows(session, "ENC_COM",
              {{{"NEGOCIO", business},
                {"MOVIMIENTO", Value("OC-0001")},
                {"DESCRIP", Value("Compra de blancos")},
                {"ETAPA", Value("0001")},
                {"COMP_CORP", Value(1)},
                {"NOM_PROV", Value("Proveedora Central")},
                {"FECHA_ETAP", Value(today - 1)},
                {"HORA_ETAP", Value("08:00:00")}}});
  // sandbox.user goes in as the reply mailbox, the same name as the first MAIL_P mailbox.
  append_demo_approvals(session, today, sandbox.user);
  return {};
}

// Copies each regular file directly inside `templates` into the HTML folder, replacing any file of
// the same name, without entering subfolders. A folder that cannot be opened, or a failed copy,
// ends the call with an Io error naming the path, and earlier copies stay in place.
Result<void> install_demo_templates(const std::filesystem::path& templates,
                                   const std::filesystem::path& program_folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator files(templates, ec);
  if (ec) return Error{static_cast<int>(TableErrorCode::Io), templates.string() + ": " + ec.message()};
  for (const fs::directory_entry& file : files) {
    // An entry whose type cannot be read is skipped like a non-regular one, since is_regular_file
    // gives false on error.
    if (!file.is_regular_file(ec)) continue;
    const fs::path target = program_folder / "HTML" / file.path().filename();
    // Creating the folder on every pass does nothing once it exists. Its error is not checked, and
    // a missing folder shows up as the failed copy below.
    fs::create_directories(target.parent_path(), ec);
    if (!fs::copy_file(file.path(), target, fs::copy_options::overwrite_existing, ec))
      return Error{static_cast<int>(TableErrorCode::Io), target.string() + ": " + ec.message()};
  }
  return {};
}

}  // namespace data
