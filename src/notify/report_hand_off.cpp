/*
 * Checks a report file handed off for mailing and queues it as a generic notification. When the
 * notification server looks stopped, it sends the file at once through the caller's sender.
 * hand_off_file runs hand_off_refusal first, reports the server's state, checks the address and
 * the file, renames a PDF, and then queues it. The texts it collects, in order, are what the
 * person sending the file sees.
 */
#include "notify/report_hand_off.h"

#include <system_error>

#include "base/text.h"
#include "notify/valid_email.h"

namespace notify {

std::array<std::string, 2> mailserver_state(long heartbeat_age) {
  // hand_off_file uses the same 300-second line, so the state shown and the choice to send
  // directly agree.
  if (heartbeat_age <= 300) return {"MAILSERVER OK...", ""};
  return {"El MAILSERVER no se encuentra trabajando...", "Se intentará enviar el mail directamente..."};
}

std::optional<std::string> hand_off_refusal(const FileHandOff& request) {
  if (data::ALLTRIM(request.negocio).empty()) return "Error en Código de Usuario utilizado";
  const std::filesystem::path folder = request.file.parent_path();
  std::error_code ec;
  // A file with no parent folder, or whose folder is not a directory, is taken as a report written
  // without data.
  if (folder.empty() || !std::filesystem::is_directory(folder, ec))
    return "Error generando Archivo XLS.  Reporte posiblemente sin datos?";
  const std::string name = request.file.filename().string();
  if (data::ALLTRIM(name).empty()) return "No se puede enviar archivo. Nombre erróneo: " + name;
  return std::nullopt;
}

HandOffResult hand_off_file(const OutboxPlace& place, const FileHandOff& request,
                            const std::function<DirectSend(std::uint32_t recno)>& send_now) {
  HandOffResult result;
  if (std::optional<std::string> refusal = hand_off_refusal(request)) {
    result.messages.push_back(std::move(*refusal));
    return result;
  }
  const std::filesystem::path folder = request.file.parent_path();
  std::string name = request.file.filename().string();
  std::error_code ec;
  const bool alive = request.heartbeat_age <= 300;
  const std::array<std::string, 2> state = mailserver_state(request.heartbeat_age);
  // The state always comes first. While the server is stopped, both lines go into one message,
  // joined by a carriage return.
  result.messages.push_back(alive ? state[0] : state[0] + "\r" + state[1]);
  if (!VALID_EMAIL(request.address)) {
    result.messages.push_back("email inválido");
    return result;
  }
  if (!std::filesystem::exists(request.file, ec)) {
    result.messages.push_back("Archivo no se encuentra en la dirección indicada");
    return result;
  }
  if (request.pdf) {
    char ticks[16];
    std::snprintf(ticks, sizeof ticks, "%d", request.tick_count);
    // Example: "SALES.pdf" with tick count 1234 becomes "SALES (1234).PDF" in the same folder.
    const std::string renamed = request.file.stem().string() + " (" + ticks + ").PDF";
    std::filesystem::rename(request.file, folder / renamed, ec);
    // A failed rename stops before queuing, so nothing is queued under either name.
    if (ec) {
      result.messages.push_back("Error renombrando Attachment");
      return result;
    }
    name = renamed;
  }
  Notification mail;
  mail.negocio = request.negocio;
  mail.hotel = request.hotel;
  mail.recipients = {data::ALLTRIM(request.address)};
  mail.subject = "QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO";
  mail.usuario = data::ALLTRIM(request.address);
  mail.textos[0] = "Archivo " + name;
  mail.textos[1] = request.title;
  mail.titulos[0] = "ENVIO AUTOMATICO";
  mail.titulos[1] = "Descripción:";
  mail.attachments = name;
  // The attachment is named alone, and its folder is given separately with a trailing slash.
  mail.attachment_folder = folder.string() + "/";
  const data::Result<QueuedMessage> queued = SEND_NOTIFICATION(place, mail);
  if (!queued) {
    result.messages.push_back("Error: " + queued.error().text);
    return result;
  }
  result.queued = true;
  result.attachment = folder / name;
  if (!alive) {
    // The row's record number lets send_now send the message just queued. Its messages follow the
    // state text.
    const DirectSend sent = send_now(queued->recno);
    result.sent_now = sent.sent;
    result.messages.insert(result.messages.end(), sent.messages.begin(), sent.messages.end());
  } else {
    // With the server alive, the file only waits in the queue, and the message repeats the title
    // and the trimmed destination.
    result.messages.push_back("Archivo guardado en Espera por enviar por MAILSERVER\rInfo: " + request.title +
                              "\rDestino: " + data::ALLTRIM(request.address));
  }
  return result;
}

}  // namespace notify
