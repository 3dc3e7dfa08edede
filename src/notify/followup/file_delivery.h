#pragma once

#include <functional>
#include <string>

#include "data/clock.h"
#include "data/wdbtable.h"
#include "notify/outbox_queue.h"
#include "transport/ftp_operations.h"

namespace notify {

// Files uploaded per cycle at the most, failures after which a file is given up, and the engine's
// connect and transfer time-outs in milliseconds.
inline constexpr int kFtpBatch = 20;
inline constexpr int kFtpMaxFailures = 5;
inline constexpr int kFtpTimeoutMillis = 15000;

// What the file-delivery step works on. The handles are the caller's; the step moves them.
struct FileDeliveryContext {
  data::WDBTable& E_FTP;     // The queue, in order E_FTP (state digit first, then queue order).
  data::WDBTable& F_FRM;     // Each business's FTP server, in order F_FRM (business).
  data::WDBTable& NEGOCIOS;  // Business names for the notice, in order NEGOCIOS.
  const OutboxPlace& outbox; // Where the notices are queued (SEND_REGLAS).
  transport::FtpContext& ftp;
  const data::Clock& clock;  // XDATE() and XTIME() for the status texts.
  std::function<void(const std::string& text)> status;  // The Center's field 501 (and its log line).
  int timeout_millis = kFtpTimeoutMillis;
};

// CHECK_E_FTP: uploads up to kFtpBatch pending files of E_FTP (ENVIADO 0), in queue order, each to
// the FTP server of its own row's business (F_FRM of that business: host, user, password, server
// folder, public address), in binary mode; after each upload the row is marked delivered
// (ENVIADO 1) and a notice from the row's template is queued to TO_USER with "XENCUESTA" (the
// file's public address) and "XDESTINATARIO", the hotel being the business's name.
//
// Rows of a business whose F_FRM row has ACTIVO 0 or no host stay pending and are passed over; the
// engine is loaded only when some row is to be uploaded. A failure (no F_FRM row for the business,
// a connection or login refused, a file that cannot be read, an upload that fails) adds 1 to the
// row's ERR_COUNT, stores the engine's code in ERROR, gives the row up (ENVIADO 9) at its fifth
// failure, shows the failure in field 501 and ends the batch: the row stays at the head of the
// queue for the next cycle. Each row changes in one locked update. No password reaches a status
// text, a row or a log. The connection is closed and the engine released before returning.
// An upload stopped by the program's stop request (kFtpAborted) is not counted against its row: the
// batch just ends there.
void CHECK_E_FTP(const FileDeliveryContext& context);

// Whether the operator's SIGTERM or SIGINT waits to be taken. The program blocks both and takes them
// in its message loop, so during an upload they stay pending: the upload's stop request asks this,
// and the transfer ends within a fraction of a second instead of holding the program until it is
// done.
bool termination_pending();

}  // namespace notify
