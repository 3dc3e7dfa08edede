#include "transport/smtp_session.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "transport/engine_codes.h"

namespace transport {

namespace {

struct UploadSource {
  std::string_view data;
  size_t offset = 0;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* source) noexcept {
  auto* upload = static_cast<UploadSource*>(source);
  const size_t bytes = std::min(size * count, upload->data.size() - upload->offset);
  std::memcpy(buffer, upload->data.data() + upload->offset, bytes);
  upload->offset += bytes;
  return bytes;
}

// A 4xx or 5xx reply.
bool is_refusal(std::string_view reply) { return !reply.empty() && (reply[0] == '4' || reply[0] == '5'); }

// Pairs each RCPT command libcurl sends with the final line of the server's reply to it. Only
// RCPT lines are looked at; nothing else of the dialogue (AUTH included) is kept.
struct Transcript {
  std::vector<RecipientReply>& replies;
  std::optional<std::string> pending;  // The address of the RCPT awaiting its reply.

  static int watch(CURL*, curl_infotype type, char* data, size_t size, void* self) noexcept {
    auto* transcript = static_cast<Transcript*>(self);
    std::string_view line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    try {
      if (type == CURLINFO_HEADER_OUT) {
        transcript->pending.reset();
        if (line.size() > 8 && g_ascii_strncasecmp(line.data(), "RCPT TO:", 8) == 0) {
          const auto open = line.find('<');
          const auto close = line.find('>', open);
          if (open != std::string_view::npos && close != std::string_view::npos) {
            transcript->pending = std::string(line.substr(open + 1, close - open - 1));
          }
        }
      } else if (type == CURLINFO_HEADER_IN && transcript->pending && line.size() >= 3 &&
                 (line.size() == 3 || line[3] == ' ')) {
        transcript->replies.push_back({*transcript->pending, std::string(line)});
        transcript->pending.reset();
      }
    } catch (const std::bad_alloc&) {
      // A transcript cut short only makes a refusal less precise.
    }
    return 0;
  }
};

std::string smtp_url(const SmtpAccount& account, bool& implicit_tls) {
  std::string host = account.host;
  implicit_tls = account.port == 465;
  if (host.starts_with("smtps://")) {
    implicit_tls = true;
    host.erase(0, 8);
  } else if (host.starts_with("smtp://")) {
    host.erase(0, 7);
  }
  while (!host.empty() && host.back() == '/') host.pop_back();
  const int port = account.port > 0 ? account.port : (implicit_tls ? 465 : 25);
  return (implicit_tls ? "smtps://" : "smtp://") + host + ":" + std::to_string(port);
}

}  // namespace

data::Result<SmtpSession> SmtpSession::open(const SmtpAccount& account, const ConnectionSettings& settings) {
  if (account.host.empty()) return data::unexpected(kBadArgument, "No SMTP server name is set");
  auto connection = CurlConnection::open(settings);
  if (!connection) return connection.error();
  CURL* h = connection->handle();
  bool implicit_tls = false;
  const std::string url = smtp_url(account, implicit_tls);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  if (!implicit_tls) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (account.authenticate) {
    curl_easy_setopt(h, CURLOPT_USERNAME, account.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, account.password.c_str());
  }
  // NOOP without a body opens the connection, greets, starts TLS and logs in, and leaves
  // the connection in the handle's cache for the sends that follow.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  if (auto done = connection->perform(); !done) return done.error();
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  return SmtpSession(std::move(*connection));
}

data::Result<std::vector<RecipientReply>> SmtpSession::send(std::string_view envelope_sender,
                                                            const std::vector<std::string>& recipients,
                                                            std::string_view message) {
  if (recipients.empty()) return data::unexpected(kBadArgument, "The message has no recipient");
  const std::string sender(envelope_sender);
  std::vector<std::string> remaining = recipients;
  std::vector<RecipientReply> refused;
  // Each refused copy recipient costs one more attempt without it; there are few of them.
  while (true) {
    std::vector<RecipientReply> replies;
    auto sent = attempt(sender, remaining, message, replies);
    if (sent) return refused;
    if (sent.error().code != kRecipientRefused || replies.empty() || !is_refusal(replies.back().reply)) {
      return sent.error();
    }
    const RecipientReply& refusal = replies.back();
    const auto at = std::find(remaining.begin(), remaining.end(), refusal.address);
    if (at == remaining.end() || at == remaining.begin()) {
      return data::unexpected(kRecipientRefused,
                              sent.error().text + " (" + refusal.address + ": " + refusal.reply + ")");
    }
    refused.push_back(refusal);
    remaining.erase(at);
  }
}

data::Result<void> SmtpSession::attempt(const std::string& sender, const std::vector<std::string>& recipients,
                                        std::string_view message, std::vector<RecipientReply>& replies) {
  CURL* h = m_connection.handle();
  CurlList list;
  for (const std::string& recipient : recipients) {
    curl_slist* grown = curl_slist_append(list.get(), recipient.c_str());
    if (!grown) return data::unexpected(kMessageBuildFailed, "Out of memory for the recipient list");
    static_cast<void>(list.release());
    list.reset(grown);
  }
  UploadSource source{message};
  Transcript transcript{replies, {}};
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, sender.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, list.get());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &read_upload);
  curl_easy_setopt(h, CURLOPT_READDATA, &source);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  // The dialogue is watched only to learn which recipient a refusal was for; libcurl tells
  // no more than "RCPT failed".
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Transcript::watch);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transcript);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  auto sent = m_connection.perform();
  // The list, the source and the transcript die with this call; the handle must not keep
  // pointing at them.
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, nullptr);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
  curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
  return sent;
}

}  // namespace transport
