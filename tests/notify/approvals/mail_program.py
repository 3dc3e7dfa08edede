#!/usr/bin/python3
"""Answers an approval mail the way an approver's mail program does when a link is clicked.

Usage: mail_program.py MESSAGE LINK_TEXT FROM SMTP_HOST SMTP_PORT

Reads the raw MESSAGE, finds in its HTML part the link whose text is LINK_TEXT ("Aprobar" or
"Rechazar"), reads its mailto: address, subject and body as a mail program reads a mailto: URL
(RFC 6068: percent-decoding, "&" between header fields, HTML entities of the attribute decoded
first), and sends that message from FROM through the SMTP server. Prints the recipient, then the
body. Exit status 1 when the message has no such link.
"""
import email
import email.policy
import html.parser
import smtplib
import sys
import urllib.parse
from email.mime.text import MIMEText


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []
        self._href = None
        self._text = ""

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self._href = dict(attrs).get("href")
            self._text = ""

    def handle_data(self, data):
        if self._href is not None:
            self._text += data

    def handle_endtag(self, tag):
        if tag == "a" and self._href is not None:
            self.links.append((self._text.strip(), self._href))
            self._href = None


def main():
    path, wanted, sender, host, port = sys.argv[1:6]
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    parser = Links()
    for part in message.walk():
        if part.get_content_type() == "text/html":
            parser.feed(part.get_content())
    hrefs = [href for text, href in parser.links if text == wanted and href.lower().startswith("mailto:")]
    if not hrefs:
        print("no %s link" % wanted)
        return 1
    url = urllib.parse.urlsplit(hrefs[0])
    to = urllib.parse.unquote(url.path)
    fields = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
    reply = MIMEText(fields.get("body", ""), "plain", "us-ascii")
    reply["Subject"] = fields.get("subject", "")
    reply["From"] = sender
    reply["To"] = to
    with smtplib.SMTP(host, int(port), timeout=10) as smtp:
        smtp.sendmail(sender, [to], reply.as_string())
    print(to)
    print(fields.get("body", ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
