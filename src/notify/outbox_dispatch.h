#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/clock.h"
#include "data/program_folder.h"
#include "data/stop_request.h"
#include "data/windows_paths.h"
#include "data/wdbtable.h"

namespace notify {

// The display fields of the Notification Center that the dispatch step writes.
inline constexpr int kFieldPending = 500;     // "Pendientes:", picture "999,999,999".
inline constexpr int kFieldStatus = 501;      // "Status:".
inline constexpr int kFieldSent = 503;        // "Enviados:", nSent, picture "9,999,999,999".
inline constexpr int kFieldErrors = 504;      // "Errores:", nError, picture "9,999,999,999".
inline constexpr int kFieldLastCode = 505;    // Last engine error code, right-aligned in 10.
inline constexpr int kFieldLastCodeAt = 506;  // Date and time of that error, "dd/mm/yy HH:MM:SS".

// What the dispatch step asks of the window that runs it (the Center). The step never sees the
// dialog class, so the Center implements this and tests and benchmarks record or ignore it.
class DispatchHost {
 public:
  virtual ~DispatchHost() = default;
  // Writes the text of display field `id` (one of the kField constants).
  virtual void set_field_text(int id, const std::string& text) = 0;
  // Sets the title of the main window (XAPPHANDLE).
  virtual void set_main_title(const std::string& text) = 0;
  // Whether the main window is minimised at this moment; asked again at every use.
  virtual bool is_main_iconic() const = 0;
  // Repaints the Center's window.
  virtual void repaint() = 0;
  // WRITE_TRACE(fnTrace, label): does nothing while no trace file is open.
  virtual void trace(std::string_view label) = 0;
  // MULTITASK with `rounds` rounds: timers and other handlers may run inside.
  virtual void multitask(int rounds) = 0;
  // HEARTBEAT("MAILSERV", XDATE(), XTIME()).
  virtual void heartbeat() = 0;
};

// One outbox row as the SMTP side sends it: the arguments of SENDMAILQUARVELT, with texts trimmed.
struct OutboxMessage {
  std::string to;
  std::string cc1;
  std::string cc2;
  std::string subject;
  std::string body;         // "@" + the body file name in MAIL/SEND/, or the plain body text.
  std::string images;       // Comma-separated names in HTML/.
  std::string attachments;  // Comma-separated names in `attachment_folder`.
  std::string attachment_folder;
  int delete_attachments = 0;  // HTML_DEL_A.
  std::string sender_address;
  std::string sender_name;
  // The E2_MSGS files of the row (full paths), sent as further attachments after `attachments`.
  std::vector<std::string> extra_attachments;
  // "<…>", made from the site and the row: the same for every attempt at this row.
  std::string message_id;
};

// The SMTP conversation of one dispatch pass. Results follow the mail operations: 0 or more is
// success, a negative number the engine's error code.
class OutboxTransport {
 public:
  virtual ~OutboxTransport() = default;
  // CONNECTSEE, loading the engine and staying quiet. After a failure the engine is released.
  virtual int connect() = 0;
  // SENDMAILQUARVELT over the open connection; after a successful send of a body file the body
  // file is gone (and the attachments, when the row asks for it); after a failure every file stays.
  virtual int send(const OutboxMessage& message) = 0;
  // DISCONNECTSEE: closes the connection and releases the engine.
  virtual void disconnect() = 0;
  // After a successful send: the copy recipients the server refused, each with its reply code
  // ("copia@hotel.com 550"); empty when every recipient took the message.
  virtual std::string refused_copies() const { return {}; }
};

// What one dispatch pass came to, for the Center's health file.
struct DispatchOutcome {
  long long waiting = 0;  // Rows still waiting (ENVIADO 0) when the pass ended.
  int sent = 0;
  bool has_failed = false;  // The connection or a row failed.
  std::string error;        // The failure's status text.
};

// The Center's state and handles the dispatch step works on; every member is the Center's.
struct DispatchContext {
  DispatchHost& host;
  data::WDBTable& E_MSGS2;  // The outbox, in order E_MSGS4 (status digits first).
  data::WDBTable& E2_MSGS;  // Extra attachments, in order E2_MSGS (NEGOCIO + MAIL).
  OutboxTransport& transport;
  const data::Clock& clock;     // XDATE() and XTIME().
  data::ProgramFolder folder;   // Where relative E2_MSGS file names are found.
  std::string_view XEMAILHOST;  // Shown when the connection fails.
  std::string_view XEMAILADDR;
  int& nSent;
  int& nError;
  int& in_sending;
  // The program's stop request: once asked, nothing more is sent. Null: never.
  data::StopRequest* stop = nullptr;
  // Where the drive-letter and share folders of the rows are mounted. Null: none is.
  const data::WindowsPathMap* windows_paths = nullptr;
  // Filled as the pass goes. Null: not wanted.
  DispatchOutcome* outcome = nullptr;
};

// The last step of DO_MAIL: counts the waiting rows, and when there are any connects once and
// sends up to ten ready rows (ENVIADO 0, LISTO 1) in queue order, stopping at the first failure.
// A sent row gets ENVIADO 1 with F_ENVIO/H_ENVIO (and, when the server took the main recipient but
// refused copy recipients, ERR_TEXT "Refused: " followed by them); a failed one ERR_COUNT + 1 and
// ERR_TEXT, and ENVIADO 2 at its fifth failure. Rows change only under their record lock, one
// locked update each, so a process killed half-way leaves every row as it was or fully updated; the
// one row whose send was accepted but not yet marked is sent again by the next pass. Writes the
// heartbeat on every pass of the loop and the Center's fields, title and counters as it goes.
//
// Pumps messages (host.multitask) before each send, so timers may run inside. in_sending is 0
// again on every return, a thrown RuntimeError included; the connection is closed then too.
// Folders of a row (HTML_D_ATT, E2_MSGS names) are found below the program folder when relative
// and through `windows_paths` when they carry a drive letter or a share; a row whose folder is not
// mapped fails like a refused send (ERR_COUNT + 1, ERR_TEXT data::kFolderNotMapped) with the reason
// in field 501, and is sent once the table maps it.
// Once a stop is asked for (before the connection, before a send, or while a transfer runs) no
// further message is sent: a send the stop cut short is not counted as the row's failure, and a
// send the server accepted is still marked.
void dispatch_outbox(const DispatchContext& context);

// What sending one row at once came to: whether it went, and the texts shown on the way
// ("Enviando email a: …", then "email enviado correctamente..." or the error).
struct DirectSend {
  bool sent = false;
  std::vector<std::string> messages;
};

// ENVIA_MAIL: sends outbox row `recno` at once, over its own connection, for a program that cannot
// wait for the notification server. The row is marked as the dispatch step marks it: ENVIADO 1
// with F_ENVIO/H_ENVIO, or ERR_COUNT + 1 and ERR_TEXT, and ENVIADO 2 at its fifth failure.
DirectSend ENVIA_MAIL(const DispatchContext& context, std::uint32_t recno);

}  // namespace notify
