#include "notify/followup/file_delivery.h"

#include <signal.h>

#include <optional>

#include "base/date.h"
#include "base/text.h"
#include "data/record_lock.h"
#include "transport/engine_codes.h"
#include "transport/ftp_codes.h"

namespace notify {

namespace {

std::string trimmed(const data::WDBTable& table, std::string_view field) {
  const data::Value value = table.get(field);
  return value.is_text() ? data::ALLTRIM(value.text()) : std::string();
}

// One business's FTP server, from its F_FRM row.
struct FtpServer {
  std::string host, user, password, folder, url;
  bool active = false;
};

// The F_FRM row of exactly `business`: an index seek matches any key that begins with the text
// sought, and a blank business would find the first business of all.
std::optional<FtpServer> server_of(data::WDBTable& f_frm, const std::string& business) {
  if (business.empty() || !f_frm.Seek(data::Value(business)) || trimmed(f_frm, "NEGOCIO") != business) {
    return std::nullopt;
  }
  FtpServer server;
  server.host = trimmed(f_frm, "FTP_HOST");
  server.user = trimmed(f_frm, "FTP_USER");
  server.password = trimmed(f_frm, "FTP_PASS");
  server.folder = trimmed(f_frm, "FTP_DIR");
  server.url = trimmed(f_frm, "FTP_URL");
  server.active = f_frm.get("ACTIVO").number() != 0 && !server.host.empty();
  return server;
}

std::string business_name(data::WDBTable& negocios, const std::string& business) {
  if (business.empty() || !negocios.Seek(data::Value(business)) || trimmed(negocios, "CODIGO") != business) {
    return business;
  }
  return trimmed(negocios, "DESCRIP");
}

// The row's failure, in one locked update: one more attempt, the engine's code, given up at the fifth.
void record_failure(data::WDBTable& queue, int code) {
  data::RecordLock lock{queue};
  const int failures = static_cast<int>(queue.get("ERR_COUNT").number()) + 1;
  queue.put("ERR_COUNT", data::Value(failures));
  queue.put("ERROR", data::Value(code));
  if (failures >= kFtpMaxFailures) queue.put("ENVIADO", data::Value(9));
  lock.commit();
}

// The engine, loaded at the first file to upload, and the server it is connected to.
class Engine {
 public:
  explicit Engine(transport::FtpContext& ftp) : m_ftp(ftp) {}
  ~Engine() {
    if (m_connected) transport::FCECLOSE2(m_ftp, 0);
    if (m_loaded) transport::FREEFCE4C(m_ftp);
  }
  bool load() { return m_loaded || (m_loaded = transport::LOADFCE4C(m_ftp)); }
  // Connected to `business`'s server, reusing the connection of the previous file when it is the same.
  int connect(const std::string& business, const FtpServer& server) {
    if (m_connected && m_business == business) return 0;
    if (m_connected) transport::FCECLOSE2(m_ftp, 0);
    m_connected = false;
    const int code = transport::FCECONNECT(m_ftp, 0, server.host, server.user, server.password);
    if (code < 0) {
      transport::FCECLOSE2(m_ftp, 0);
      return code;
    }
    m_connected = true;
    m_business = business;
    return code;
  }
  // After a failed upload the server may be in any state: the next file connects anew.
  void forget() {
    if (m_connected) transport::FCECLOSE2(m_ftp, 0);
    m_connected = false;
  }

 private:
  transport::FtpContext& m_ftp;
  bool m_loaded = false;
  bool m_connected = false;
  std::string m_business;
};

std::string now_text(const data::Clock& clock) { return data::DTOC(clock.today()) + " " + clock.time_of_day(); }

}  // namespace

bool termination_pending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

void CHECK_E_FTP(const FileDeliveryContext& context) {
  data::WDBTable& queue = context.E_FTP;
  const auto status = [&](const std::string& text) {
    if (context.status) context.status(text);
  };
  Engine engine{context.ftp};
  int attempts = 0;
  queue.Seek(data::Value("0"));
  while (attempts < kFtpBatch && !queue.Eof() && queue.get("ENVIADO").number() == 0) {
    // Delivering a row moves it within the order: note the row after it first.
    const std::uint32_t recno = queue.RecNo();
    queue.Skip(1);
    const std::uint32_t next = queue.Eof() ? 0 : queue.RecNo();
    queue.GoTo(recno);

    const std::string business = trimmed(queue, "NEGOCIO");
    const std::optional<FtpServer> server = server_of(context.F_FRM, business);
    if (server && !server->active) {
      // Deliveries of this business are switched off: its files wait, the others go on.
      if (next == 0) break;
      queue.GoTo(next);
      continue;
    }
    ++attempts;
    const std::string file = trimmed(queue, "ARCHIVO");
    int code = 0;
    if (!server) {
      code = transport::kBadArgument;  // No FTP server is set up for the row's business.
    } else {
      if (!engine.load()) {
        status("Error loading FCE32.DLL");
        return;
      }
      // The time-outs hold for the connection too: a server that never greets must not hold the
      // cycle longer than one that stops half-way.
      transport::FCESETINTEGER(context.ftp, 0, transport::kFceStallMillis, context.timeout_millis);
      transport::FCESETINTEGER(context.ftp, 0, transport::kFceConnectMillis, context.timeout_millis);
      code = engine.connect(business, *server);
      if (code < 0) {
        status("Error conectando Host...(" + std::to_string(code) + ") " + now_text(context.clock));
      } else {
        code = transport::FCESETLOCALDIR(context.ftp, 0, trimmed(queue, "FILE_DIR"));
        if (code >= 0) {
          transport::FCESETINTEGER(context.ftp, 0, transport::kFceStallMillis, context.timeout_millis);
          transport::FCESETINTEGER(context.ftp, 0, transport::kFceConnectMillis, context.timeout_millis);
          transport::FCESETSERVERDIR(context.ftp, 0, server->folder);
          transport::FCESETMODE(context.ftp, 0, "B");
          code = transport::FCEPUTFILE(context.ftp, 0, file);
        }
        if (code < 0) {
          engine.forget();
          status("Error enviando archivo...(" + std::to_string(code) + ") " + file + " " + now_text(context.clock));
        }
      }
    }
    // The row may have moved while the upload pumped messages: change the one just handled.
    queue.GoTo(recno);
    if (code == transport::kFtpAborted) return;  // The program is stopping: not the file's fault.
    if (code < 0) {
      record_failure(queue, code);
      return;
    }
    {
      data::RecordLock lock{queue};
      queue.put("ENVIADO", data::Value(1));
      lock.commit();
    }
    // The notice goes to whatever address the row names, as every writer of the outbox does; the
    // dispatch counts the failures of a bad one. Without any address there is nobody to tell.
    const std::string recipient = trimmed(queue, "TO_USER");
    if (!recipient.empty()) {
      RulesMail notice;
      notice.negocio = business;
      notice.hotel = business_name(context.NEGOCIOS, business);
      notice.to = recipient;
      notice.subject = trimmed(queue, "DESCRIP");
      notice.usuario = recipient;
      notice.template_name = trimmed(queue, "PLANTILLA");
      notice.images = "";
      notice.pairs = {{"XENCUESTA", server->url + file}, {"XDESTINATARIO", recipient}};
      const data::Result<QueuedMessage> queued = SEND_REGLAS(context.outbox, notice);
      if (!queued) status("Error: " + queued.error().text);
    }
    if (next == 0) break;
    queue.GoTo(next);
  }
}

}  // namespace notify
