// Round trips through the local mail sandbox: the engine sends over SMTP and reads the
// same mail back over POP3, IMAP and IMAPS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "transport/engine_codes.h"
#include "transport/see_engine.h"
#include "transport/smtp_session.h"
#include "transport_fixtures.h"

namespace transport {
namespace {

using transport_test::fresh_user;
using transport_test::raw_messages;
using transport_test::sandbox_engine;
using transport_test::servers;
using transport_test::TempFolder;

// A port that accepts connections and never says a word.
class SilentServer {
 public:
  // Binds a loopback TCP socket with port 0, so the system picks a free port, and getsockname
  // reads that choice back into m_port. Because of listen, the kernel completes each client's
  // handshake and queues it, but nothing ever accepts or writes. A client therefore waits for a
  // greeting until its own time-out, which is how the kTimedOut cases are produced.
  SilentServer() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_fd, 8);
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  // Closing the socket leaves the port with no listener; dead_port relies on this.
  ~SilentServer() { close(m_fd); }
  int port() const { return m_port; }

 private:
  // Stays -1 until socket() returns in the constructor.
  int m_fd = -1;
  int m_port = 0;
};

// A port nobody listens on.
int dead_port() {
  // The server is built and destroyed inside this call, so the returned port was just free and now
  // has no listener. A connect to it is refused at once, which the tests expect as kConnectFailed
  // rather than a time-out.
  SilentServer closed_again;
  return closed_again.port();
}

// The sandbox keeps one mailbox per local name: "user" becomes "user@localhost".
std::string address_of(const std::string& user) { return user + "@localhost"; }

// Puts a prepared message straight into a sandbox mailbox.
void deliver_raw(const std::string& user, const std::string& raw) {
  // Goes around SeeEngine and hands the raw text to a direct SMTP session on the plain port, so
  // the mailbox gets headers and encodings exactly as written. This lets the readers face
  // encodings the engine does not produce when it sends. A failed ASSERT here ends only this
  // helper, not the calling test.
  ConnectionSettings settings;
  auto session = SmtpSession::open({servers().host(), servers().port("SMTP_PLAIN_PORT"), false, "", ""}, settings);
  ASSERT_TRUE(session) << session.error().text;
  auto sent = session->send("sender@localhost", {address_of(user)}, raw);
  ASSERT_TRUE(sent) << sent.error().text;
}

int connect_smtp(SeeEngine& engine, int port, const std::string& host = "127.0.0.1") {
  engine.seeIntegerParam(0, kSmtpPort, port);
  return engine.seeSmtpConnect(0, host, "<hotel@localhost>", "");
}

TEST(MailRoundTrip, BatchOverOneConnectionArrivesWithImagesAttachmentsAndCopies) {
  TempFolder folder;
  const auto body = folder.write("T0000001.HTM",
                                 "<html><body><img src=\"cid:message-root.1\"><img src=\"cid:message-root.2\">"
                                 "<p>Reservación confirmada</p></body></html>");
  const auto logo = folder.write("logo.jpg", std::string("\xff\xd8\xff\xe0JFIF", 8));
  const auto sign = folder.write("firma.gif", "GIF89a");
  const auto report = folder.write("Estadística año.xls", "XLSDATA");
  const std::string to = fresh_user();
  const std::string copy = fresh_user();

  auto engine = sandbox_engine();
  // The two extra header lines are given between kHeaderMode 1 and kHeaderMode 2. The checks below
  // find both lines in the second message.
  engine->seeIntegerParam(0, kHeaderMode, 1);
  engine->seeStringParam(0, kExtraHeaderLine, "X-Priority: Normal");
  engine->seeStringParam(0, kExtraHeaderLine, "X-Sender: QUARVELT Hotel Software");
  engine->seeIntegerParam(0, kHeaderMode, 2);
  // The login uses the recipient's own sandbox account and the shared sandbox password.
  engine->seeIntegerParam(0, kAuthenticate, 1);
  engine->seeStringParam(0, kAuthUser, to);
  engine->seeStringParam(0, kAuthPassword, servers().password());
  ASSERT_GE(connect_smtp(*engine, servers().port("SMTP_PORT")), 0);
  // Set after connecting, and read back through IMAPS below with the display name in quotes.
  engine->seeStringParam(0, kSenderDisplay, "Hotel Añil <hotel@localhost>");
  for (int i = 1; i <= 3; ++i) {
    // Only message 2 carries the copy recipient, the two images, the alternative text and the
    // attachment. Messages 1 and 3 have only the HTML body, so received[1] is the full message.
    const bool full = i == 2;
    // The "@" prefix makes the body come from the HTML file. Its cid:message-root.1 and
    // cid:message-root.2 references are matched by the Content-Id headers checked below. The
    // images are joined with ";" in the order logo, then signature.
    const int sent = engine->seeSendHTML(
        0, "<" + address_of(to) + ">", full ? "<" + address_of(copy) + ">" : "", "",
        "Pronóstico de Ocupación " + std::to_string(i), "@" + body.string(),
        full ? logo.string() + ";" + sign.string() : "", full ? "Texto alterno" : "", full ? report.string() : "");
    // The error text is read before the assert so that a failure reports which message failed and
    // why.
    std::string why;
    engine->seeErrorText(0, sent, why, 200);
    ASSERT_GE(sent, 0) << i << " " << why;
  }
  EXPECT_GE(engine->seeClose(0), 0);

  const auto received = raw_messages(to);
  // All three messages went over one connection and reach the main recipient. The copy recipient,
  // checked below, receives only the second.
  ASSERT_EQ(received.size(), 3u);
  const std::string& full = received[1];
  EXPECT_NE(full.find("X-Priority: Normal"), std::string::npos);
  EXPECT_NE(full.find("X-Sender: QUARVELT Hotel Software"), std::string::npos);
  EXPECT_NE(full.find("multipart/related"), std::string::npos);
  EXPECT_NE(full.find("Content-Id: <message-root.1>"), std::string::npos);
  EXPECT_NE(full.find("Content-Id: <message-root.2>"), std::string::npos);
  // The image parts keep their list order: id 1 comes before id 2.
  EXPECT_LT(full.find("message-root.1>"), full.find("message-root.2>"));
  // Only the ASCII start of the attachment name is searched for, because the rest of the name is
  // not ASCII and may be encoded in the header.
  EXPECT_NE(full.find("Estad"), std::string::npos);
  EXPECT_NE(full.find("Cc: " + address_of(copy)), std::string::npos);
  ASSERT_EQ(raw_messages(copy).size(), 1u);

  // The readers see the subject and sender with their accents.
  ASSERT_GE(engine->seeImapConnectSSL(0, 0, servers().port("IMAPS_PORT"), "127.0.0.1", to, servers().password(),
                                      std::nullopt),
            0);
  std::string text;
  // Reads message 2, with at most 5000 characters. The returned text uses "\n" line ends and has
  // its headers decoded, as the next checks expect.
  ASSERT_GT(engine->seeGetEmailLines(0, 2, 3, text, 5000), 0);
  EXPECT_NE(text.find("From: \"Hotel Añil\" <hotel@localhost>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Subject: Pronóstico de Ocupación 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Texto alterno\n"), std::string::npos);
  EXPECT_NE(text.find("<p>Reservación confirmada</p>"), std::string::npos);
  // In the read-back text, the alternative plain text comes before the HTML part.
  EXPECT_LT(text.find("Texto alterno"), text.find("<p>Reservaci"));
  engine->seeClose(0);
}

// Each flavour uses a fresh engine but the same recipient, so a final count of three proves that
// every flavour delivered.
TEST(MailRoundTrip, EveryTlsFlavourOfSmtpDelivers) {
  struct Case {
    const char* what;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"plain server without STARTTLS", "127.0.0.1", "SMTP_PLAIN_PORT"},
      {"STARTTLS when offered", "127.0.0.1", "SMTP_PORT"},
      {"implicit TLS asked for by the host name", "smtps://127.0.0.1", "SMTPS_PORT"},
  };
  const std::string to = fresh_user();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto engine = sandbox_engine();
    ASSERT_GE(connect_smtp(*engine, servers().port(c.port), c.host), 0);
    EXPECT_GE(engine->seeSendHTML(0, "<" + address_of(to) + ">", "", "", c.what, "<p>hola</p>", "", "", ""), 0);
  }
  EXPECT_EQ(raw_messages(to).size(), 3u);
}

TEST(MailRoundTrip, SmtpConnectFailuresAreCodesWithinTheTimeOut) {
  // Kept alive for the whole loop, so its port is still listening when the never-greets case runs.
  SilentServer silent;
  struct Case {
    const char* what;
    std::string host;
    int port;
    const char* password;
    bool trust_sandbox;
    bool verify;
    int code;
  };
  // dead_port() runs while the table is built, and its port is already closed by the time that
  // case connects.
  const Case cases[] = {
      {"refused login", "127.0.0.1", servers().port("SMTP_PORT"), "wrong", true, true, kLoginRefused},
      {"dead port", "127.0.0.1", dead_port(), nullptr, true, true, kConnectFailed},
      {"server that never greets", "127.0.0.1", silent.port(), nullptr, true, true, kTimedOut},
      {"unknown host", "no-such-host.invalid", 25, nullptr, true, true, kHostNotFound},
      {"self-signed certificate not trusted", "smtps://127.0.0.1", servers().port("SMTPS_PORT"), nullptr, false, true,
       kCertificateRejected},
      {"self-signed certificate accepted by the site switch", "smtps://127.0.0.1", servers().port("SMTPS_PORT"), nullptr,
       false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bare engine attached with seeAttach is used here instead of sandbox_engine. This way the
    // sandbox CA file is set only where trust_sandbox asks for it, and every case runs with
    // 2-second time-outs.
    SeeEngine engine;
    ASSERT_GE(engine.seeAttach(1, 0), 0);
    if (c.trust_sandbox) engine.seeStringParam(0, kCaFile, servers().ca_file());
    engine.seeIntegerParam(0, kVerifyTls, c.verify ? 1 : 0);
    engine.seeIntegerParam(0, kConnectSeconds, 2);
    engine.seeIntegerParam(0, kStallSeconds, 2);
    // Only the refused-login case logs in, as "alice" with a wrong password. The other cases fail
    // before any login.
    if (c.password) {
      engine.seeIntegerParam(0, kAuthenticate, 1);
      engine.seeStringParam(0, kAuthUser, "alice");
      engine.seeStringParam(0, kAuthPassword, c.password);
    }
    const int code = connect_smtp(engine, c.port, c.host);
    // A code of 0 marks the one case that must connect: no CA file, but verification switched off.
    if (c.code == 0) {
      EXPECT_GE(code, 0);
      continue;
    }
    EXPECT_EQ(code, c.code);
    std::string text;
    engine.seeErrorText(0, code, text, 200);
    EXPECT_FALSE(text.empty());
    // The error text for a refused login must not repeat the password that was given.
    if (c.password) {
      EXPECT_EQ(text.find(c.password), std::string::npos) << text;
    }
  }
}

// The sandbox refuses the address refuse-rcpt@localhost. Refusals like this come back as codes,
// and the same connection carries on for the later sends.
TEST(MailRoundTrip, RefusedRecipientsAndMessagesAreCodesAndTheBatchGoesOn) {
  const std::string to = fresh_user();
  const std::string copy = fresh_user();
  auto engine = sandbox_engine();
  ASSERT_GE(connect_smtp(*engine, servers().port("SMTP_PLAIN_PORT")), 0);
  EXPECT_EQ(engine->seeSendHTML(0, "<refuse-rcpt@localhost>", "", "", "s", "b", "", "", ""), kRecipientRefused);
  std::string text;
  engine->seeErrorText(0, kRecipientRefused, text, 200);
  // The error text carries the server's 550 reply and the address that was refused.
  EXPECT_NE(text.find("550"), std::string::npos) << text;
  EXPECT_NE(text.find("refuse-rcpt@localhost"), std::string::npos) << text;
  // A refused main recipient: the accepted copy recipient gets nothing either.
  EXPECT_EQ(engine->seeSendHTML(0, "<refuse-rcpt@localhost>", "<" + address_of(copy) + ">", "", "s", "b", "", "", ""),
            kRecipientRefused);
  // When the main recipient is refused, the whole send fails with a code, and no partial refusal
  // list is kept.
  EXPECT_EQ(engine->refused_recipients(), "");
  // This header line makes the sandbox refuse the message data itself, after the recipients were
  // accepted.
  engine->seeStringParam(0, kExtraHeaderLine, "X-Refuse-Data: yes");
  EXPECT_EQ(engine->seeSendHTML(0, "<" + address_of(to) + ">", "", "", "s", "b", "", "", ""), kMessageRefused);
  // After kHeaderMode is set to 1, the next send to the same recipient is accepted on the same
  // session.
  engine->seeIntegerParam(0, kHeaderMode, 1);
  EXPECT_GE(engine->seeSendHTML(0, "<" + address_of(to) + ">", "", "", "after", "b", "", "", ""), 0);
  EXPECT_EQ(engine->refused_recipients(), "");
  // Only the "after" message arrives. The copy mailbox stays empty because the send that named it
  // was refused.
  EXPECT_EQ(raw_messages(to).size(), 1u);
  EXPECT_TRUE(raw_messages(copy).empty());
}

TEST(MailRoundTrip, RefusedCopyRecipientsLeaveTheMessageToTheOthers) {
  struct Case {
    const char* what;
    std::string cc1;
    std::string cc2;
    const char* refused;
    bool copy_gets_it;
  };
  // The copy mailbox is shared by all cases, so each case compares against its count from before
  // the case ran.
  const std::string copy = fresh_user();
  // The refused list gives each address with its reply code, in the order the copies were given.
  // 550 is a permanent refusal and 451 a temporary one, and both count as refused.
  const Case cases[] = {
      {"second copy refused for good", address_of(copy), "refuse-rcpt-b@localhost", "refuse-rcpt-b@localhost 550", true},
      {"first copy busy", "busy-rcpt@localhost", address_of(copy), "busy-rcpt@localhost 451", true},
      {"both copies refused", "refuse-rcpt-a@localhost", "busy-rcpt@localhost",
       "refuse-rcpt-a@localhost 550, busy-rcpt@localhost 451", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string to = fresh_user();
    const size_t copies_before = raw_messages(copy).size();
    auto engine = sandbox_engine();
    ASSERT_GE(connect_smtp(*engine, servers().port("SMTP_PORT")), 0);
    // A refused copy recipient does not fail the send, as long as the main recipient is accepted.
    EXPECT_GE(engine->seeSendHTML(0, "<" + address_of(to) + ">", "<" + c.cc1 + ">", "<" + c.cc2 + ">", c.what,
                                  "<p>hola</p>", "", "", ""),
              0);
    EXPECT_EQ(engine->refused_recipients(), c.refused);
    const auto received = raw_messages(to);
    ASSERT_EQ(received.size(), 1u);
    // The message still names every copy recipient it was written for.
    EXPECT_NE(received[0].find(c.cc2), std::string::npos);
    EXPECT_EQ(raw_messages(copy).size(), copies_before + (c.copy_gets_it ? 1 : 0));
    // The next message of the batch goes out over the same session.
    EXPECT_GE(engine->seeSendHTML(0, "<" + address_of(to) + ">", "", "", "next", "b", "", "", ""), 0);
    // The next send starts a fresh refusal list.
    EXPECT_EQ(engine->refused_recipients(), "");
    EXPECT_EQ(raw_messages(to).size(), 2u);
  }
}

TEST(MailRoundTrip, TwentyMegabyteAttachmentTravels) {
  TempFolder folder;
  std::string big(20 * 1024 * 1024, '\0');
  // Each byte comes from its position: for example, i = 1 gives 7919 % 251 = 138. Every byte lies
  // in 0..250.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
  const auto file = folder.write("grande.pdf", big);
  const std::string to = fresh_user();
  auto engine = sandbox_engine();
  ASSERT_GE(connect_smtp(*engine, servers().port("SMTP_PLAIN_PORT")), 0);
  ASSERT_GE(engine->seeSendHTML(0, "<" + address_of(to) + ">", "", "", "grande", "<p>adjunto</p>", "", "",
                                file.string()),
            0);
  // The SMTP session on channel 0 is closed before the same channel is reused for POP3.
  engine->seeClose(0);
  engine->seeIntegerParam(0, kPop3Port, servers().port("POP3_PORT"));
  ASSERT_GE(engine->seePop3Connect(0, "127.0.0.1", to, servers().password()), 0);
  ASSERT_EQ(engine->seeGetEmailCount(0), 1);
  // 20 * 1024 * 1024 * 4 / 3 in int arithmetic is 27962026. The stored message, attachment
  // included, must be larger than that.
  EXPECT_GT(engine->seeGetEmailSize(0, 1), 20 * 1024 * 1024 * 4 / 3);  // Base64 grows it by a third.
  std::string text;
  EXPECT_GT(engine->seeGetEmailLines(0, 1, 3, text, 5000), 0);
  EXPECT_NE(text.find("<p>adjunto</p>"), std::string::npos);
}

// A plain function pointer, so each captureless lambda below converts to it. Each lambda sets its
// own port parameter and then connects on channel 0.
struct MailboxCase {
  const char* what;
  const char* port;
  int (*connect)(SeeEngine&, int port, const std::string& user, const std::string& password);
};

const MailboxCase kMailboxes[] = {
    {"POP3", "POP3_PORT",
     [](SeeEngine& e, int port, const std::string& user, const std::string& password) {
       e.seeIntegerParam(0, kPop3Port, port);
       return e.seePop3Connect(0, "127.0.0.1", user, password);
     }},
    {"IMAP", "IMAP_PORT",
     [](SeeEngine& e, int port, const std::string& user, const std::string& password) {
       e.seeIntegerParam(0, kImapPort, port);
       return e.seeImapConnect(0, "127.0.0.1", user, password);
     }},
    {"IMAPS", "IMAPS_PORT",
     [](SeeEngine& e, int port, const std::string& user, const std::string& password) {
       e.seeSetProxySSL(0, 0, "/opt/stunnel/", "stunnel.pem", "stunnel.exe");
       return e.seeImapConnectSSL(0, 0, port, "127.0.0.1", user, password, std::nullopt);
     }},
    {"IMAP through a local tunnel", "IMAP_PORT",
     [](SeeEngine& e, int port, const std::string& user, const std::string& password) {
       e.seeSetProxySSL(0, 0, "/opt/stunnel/", "stunnel.pem", "stunnel.exe");
       return e.seeImapConnectSSL(0, port, 993, "mail.example.com", user, password, "127.0.0.1");
     }},
};

TEST(MailRoundTrip, RepliesInEveryEncodingReadTheSameOverEveryMailbox) {
  const std::string user = fresh_user();
  // Three raw messages: quoted-printable UTF-8 with a soft line break, base64 HTML, and 8-bit
  // Windows-1252. expected holds each decoded text in the same order.
  deliver_raw(user,
              "From: =?utf-8?q?Jos=C3=A9?= <jose@localhost>\r\nSubject: RE: Compra\r\nMIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
              "MONITOR jose@localhost<BR>\r\nNUMREF 0000123<BR>\r\nSe=C3=B1or =\r\nP=C3=A9rez\r\n");
  deliver_raw(user,
              "From: ana@localhost\r\nSubject: base64\r\nMIME-Version: 1.0\r\n"
              "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
              "PGh0bWw+PGJvZHk+U1RBVFVTIDEmbHQ7QlImZ3Q7PC9ib2R5PjwvaHRtbD4=\r\n");
  deliver_raw(user,
              std::string("From: luis@localhost\r\nSubject: cp1252\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                          "VENTAS de ma\xf1") + "ana \x80\r\n");
  // The soft break "=\r\n" joins "Señor " and "Pérez" onto one line, and the Windows-1252 byte
  // 0x80 must read back as the euro sign.
  const char* expected[] = {"NUMREF 0000123<BR>\nSeñor Pérez\n", "<html><body>STATUS 1<BR></body></html>",
                            "VENTAS de mañana €"};
  for (const MailboxCase& mailbox : kMailboxes) {
    SCOPED_TRACE(mailbox.what);
    auto engine = sandbox_engine();
    ASSERT_GE(mailbox.connect(*engine, servers().port(mailbox.port), user, servers().password()), 0);
    ASSERT_EQ(engine->seeGetEmailCount(0), 3);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_GT(engine->seeGetEmailSize(0, i), 0);
      std::string text;
      ASSERT_GT(engine->seeGetEmailLines(0, i, 3, text, 5000), 0);
      EXPECT_NE(text.find(expected[i - 1]), std::string::npos) << text;
      std::string from;
      // The search key is upper case while the header reads "From:", so the extraction must ignore
      // case.
      EXPECT_GT(SeeEngine::seeExtractText(text, "FROM:", from, 5000), 0);
    }
    std::string small;
    // A limit of 40 yields 39 characters, one fewer than the limit.
    EXPECT_EQ(engine->seeGetEmailLines(0, 1, 3, small, 40), 39);
    // The mailbox has 3 messages, so number 4 gives kNoSuchMessage.
    EXPECT_EQ(engine->seeGetEmailLines(0, 4, 3, small, 5000), kNoSuchMessage);
    EXPECT_GE(engine->seeClose(0), 0);
  }
}

TEST(MailRoundTrip, AccentedSubjectsAndNamesReadBackWholeOverEveryMailbox) {
  const std::string user = fresh_user();
  // The second subject is long enough that the sender has to fold it across header lines, and the
  // readers must unfold it whole.
  const std::string sent_subjects[] = {
      "Confirmación de reservación – Señora Núñez ¿pagó? ¡Sí! €",
      "Pronóstico de Ocupación del mes de Diciembre para el Hotel Añil y sus habitaciones dobles "
      "con vista al mar — ¿Está todo listo para la temporada alta? ¡Atención, gerencia!",
  };
  {
    // The scope closes the sending engine before any reader connects.
    auto engine = sandbox_engine();
    ASSERT_GE(connect_smtp(*engine, servers().port("SMTP_PLAIN_PORT")), 0);
    engine->seeStringParam(0, kSenderDisplay, "Señora Núñez, Reservaciones del Hotel Añil <hotel@localhost>");
    for (const std::string& subject : sent_subjects) {
      ASSERT_GE(engine->seeSendHTML(0, "<" + address_of(user) + ">", "", "", subject, "<p>hola</p>", "", "", ""), 0);
    }
  }
  // As other programs write them: adjacent padded base64 words, and raw Windows-1252 bytes.
  deliver_raw(user, "From: =?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?= <a@localhost>\r\n"
                    "Subject: A =?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?= Z\r\n\r\nx\r\n");
  deliver_raw(user, "From: a@localhost\r\nSubject: \x93urgente\x94\r\n\r\nx\r\n");
  const std::string expected[] = {
      "From: \"Señora Núñez, Reservaciones del Hotel Añil\" <hotel@localhost>\n", "Subject: " + sent_subjects[0] + "\n",
      "Subject: " + sent_subjects[1] + "\n", "From: \"éé\" <a@localhost>\nSubject: A éé Z\n", "Subject: “urgente”\n"};
  for (const MailboxCase& mailbox : kMailboxes) {
    SCOPED_TRACE(mailbox.what);
    auto engine = sandbox_engine();
    ASSERT_GE(mailbox.connect(*engine, servers().port(mailbox.port), user, servers().password()), 0);
    ASSERT_EQ(engine->seeGetEmailCount(0), 4);
    std::string texts;
    for (int i = 1; i <= 4; ++i) {
      std::string text;
      ASSERT_GT(engine->seeGetEmailLines(0, i, 3, text, 5000), 0);
      texts += text;
    }
    // All the message texts are joined before searching, so each piece is found whatever order the
    // mailbox lists the messages in.
    for (const std::string& piece : expected) EXPECT_NE(texts.find(piece), std::string::npos) << piece << "\n" << texts;
  }
}

TEST(MailRoundTrip, DeletedMessagesAreGoneAfterClose) {
  for (const MailboxCase& mailbox : kMailboxes) {
    SCOPED_TRACE(mailbox.what);
    const std::string user = fresh_user();
    for (const char* subject : {"uno", "dos", "tres"}) {
      deliver_raw(user, std::string("From: a@localhost\r\nSubject: ") + subject + "\r\n\r\n" + subject + "\r\n");
    }
    {
      auto engine = sandbox_engine();
      ASSERT_GE(mailbox.connect(*engine, servers().port(mailbox.port), user, servers().password()), 0);
      ASSERT_EQ(engine->seeGetEmailCount(0), 3);
      // The deletions take effect only at seeClose. The later session must see only message 2,
      // "dos".
      EXPECT_GE(engine->seeDeleteEmail(0, 1), 0);
      EXPECT_GE(engine->seeDeleteEmail(0, 3), 0);
      // There are only 3 messages, so number 9 gives kNoSuchMessage.
      EXPECT_EQ(engine->seeDeleteEmail(0, 9), kNoSuchMessage);
      EXPECT_GE(engine->seeClose(0), 0);
    }
    auto engine = sandbox_engine();
    ASSERT_GE(mailbox.connect(*engine, servers().port(mailbox.port), user, servers().password()), 0);
    ASSERT_EQ(engine->seeGetEmailCount(0), 1);
    std::string text;
    engine->seeGetEmailLines(0, 1, 3, text, 5000);
    EXPECT_NE(text.find("Subject: dos"), std::string::npos);
  }
}

TEST(MailRoundTrip, MailboxFailuresAreCodesWithinTheTimeOut) {
  // Shared by all four mailbox kinds, and kept listening for the whole loop.
  SilentServer silent;
  for (const MailboxCase& mailbox : kMailboxes) {
    SCOPED_TRACE(mailbox.what);
    auto engine = sandbox_engine();
    // Dovecot may hold back a refusal for a few seconds; the normal time-out covers it.
    engine->seeIntegerParam(0, kConnectSeconds, 20);
    engine->seeIntegerParam(0, kStallSeconds, 20);
    EXPECT_EQ(mailbox.connect(*engine, servers().port(mailbox.port), "alice", "wrong"), kLoginRefused);
    // The short time-outs keep the dead-port and silent-server cases quick.
    engine->seeIntegerParam(0, kConnectSeconds, 2);
    engine->seeIntegerParam(0, kStallSeconds, 2);
    EXPECT_EQ(mailbox.connect(*engine, dead_port(), "alice", "x"), kConnectFailed);
    EXPECT_EQ(mailbox.connect(*engine, silent.port(), "alice", "x"), kTimedOut);
    // After the failed connects the channel has no session, so the count call returns
    // kNotConnected instead of a number.
    EXPECT_EQ(engine->seeGetEmailCount(0), kNotConnected);
  }
}

TEST(MailRoundTrip, Pop3ServerThatAdvertisesUtf8HandsOutTheRealMessages) {
  auto engine = sandbox_engine();
  // This listener advertises UTF-8 support. The test checks that the real message texts come
  // through, and not the "Cannot display Unicode content" text.
  engine->seeIntegerParam(0, kPop3Port, servers().port("POP3_UTF8_PORT"));
  // The login is made by the session itself here: a refusal is still a refused login, and
  // the password is in no error text.
  EXPECT_EQ(engine->seePop3Connect(0, "127.0.0.1", "ana", "wrong-pass"), kLoginRefused);
  std::string why;
  engine->seeErrorText(0, kLoginRefused, why, 200);
  // The error text for the refused login must not contain the wrong password.
  EXPECT_EQ(why.find("wrong-pass"), std::string::npos) << why;

  ASSERT_GE(engine->seePop3Connect(0, "127.0.0.1", "ana", servers().password()), 0);
  ASSERT_EQ(engine->seeGetEmailCount(0), 2);
  std::string text;
  ASSERT_GT(engine->seeGetEmailLines(0, 2, 3, text, 5000), 0);
  EXPECT_NE(text.find("From: \"Señora Núñez\" <nunez@localhost>\nSubject: Confirmación ¡Sí!\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("APROBADO mañana"), std::string::npos) << text;
  EXPECT_EQ(text.find("Cannot display Unicode content"), std::string::npos) << text;
  // Messages are read in either order on the same session, and message 1 is then deleted and
  // committed by seeClose.
  ASSERT_GT(engine->seeGetEmailLines(0, 1, 3, text, 5000), 0);
  EXPECT_NE(text.find("STATUS 1"), std::string::npos) << text;
  EXPECT_GE(engine->seeDeleteEmail(0, 1), 0);
  EXPECT_GE(engine->seeClose(0), 0);
}

TEST(MailRoundTrip, MailboxThatHangsUpHalfWayGivesACode) {
  auto engine = sandbox_engine();
  // This listener accepts the login and the count, then hangs up while a message is being fetched.
  engine->seeIntegerParam(0, kPop3Port, servers().port("POP3_DROP_PORT"));
  ASSERT_GE(engine->seePop3Connect(0, "127.0.0.1", "a", "b"), 0);
  ASSERT_EQ(engine->seeGetEmailCount(0), 1);
  std::string text = "stale";
  EXPECT_EQ(engine->seeGetEmailLines(0, 1, 3, text, 5000), kConnectionDropped);
  // A dropped fetch clears the output string rather than leaving the old content in it.
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace transport
