#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "notify/outbox_dispatch.h"
#include "notify/outbox_queue.h"

namespace notify {

// A report file handed to the outbox ("Excel && mail", "PDF && mail"): who sends it, to whom, and how
// old the notification server's heartbeat is.
struct FileHandOff {
  std::string negocio, hotel, address, title;
  std::filesystem::path file;  // the spreadsheet or PDF just written
  bool pdf = false;
  std::int32_t tick_count = 0;  // names the renamed PDF
  long heartbeat_age = 0;       // seconds since the notification server's last heartbeat
};

struct HandOffResult {
  bool queued = false;
  bool sent_now = false;
  std::filesystem::path attachment;
  std::vector<std::string> messages;  // the texts of the "Envío de Archivo" step, in order
};

// The two lines that tell the person sending a file what will happen to it: "MAILSERVER OK..." and an
// empty line while the notification server's heartbeat is at most 300 seconds old, else the warning
// that the mail is sent directly.
std::array<std::string, 2> mailserver_state(long heartbeat_age);

// The refusal that comes before any address is asked for: no business, no folder, no file name. Empty
// when the file may be handed off.
std::optional<std::string> hand_off_refusal(const FileHandOff& request);

// Queues the file with the generic notification (subject "QUARVELT Software ENVIO AUTOMATICO DE
// ARCHIVO"). When the notification server has not written its heartbeat for more than 300 seconds the
// row is sent at once through `send_now` (ENVIA_MAIL); otherwise it waits for the server. Nothing is
// queued for a missing business, folder, name or file, or an invalid address, each with its message;
// a PDF is first renamed "<name> (<ticks>).PDF".
HandOffResult hand_off_file(const OutboxPlace& place, const FileHandOff& request,
                            const std::function<DirectSend(std::uint32_t recno)>& send_now);

}  // namespace notify
