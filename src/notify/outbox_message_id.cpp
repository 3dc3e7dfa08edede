/*
 * Builds Message-IDs that depend only on the site and the row. site_tag hashes the host name and
 * canonical program folder into 16 hex digits, and outbox_message_id joins that tag to the digits
 * of the row's date, time, record number and key.
 */
#include "notify/outbox_message_id.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <system_error>

namespace notify {

namespace {

// FNV-1a, 64 bits: stable across runs and builds, which a standard hash does not promise.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string digits_of(std::string_view text) {
  std::string digits;
  for (const unsigned char c : text) {
    if (std::isdigit(c)) digits.push_back(static_cast<char>(c));
  }
  return digits;
}

}  // namespace

std::string site_tag(const std::filesystem::path& program_folder) {
  char host[256] = {};
  // Passing one byte less than the buffer keeps the last byte zero, so a truncated name stays
  // terminated; on failure the host part is empty.
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(program_folder, ec);
  // If canonicalising fails, the path is used as given.
  if (ec) folder = program_folder;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(fnv1a(std::string(host) + ":" + folder.string())));
  return hex;
}

std::string outbox_message_id(std::string_view site, const OutboxRowIdentity& row) {
  const std::string key = digits_of(row.mail_key);
  const std::string day = digits_of(data::DTOS(row.fecha));
  // For example, HORA "14:05:09", recno 42 and a blank MAIL give an id ending ".140509.42.0@" +
  // site + ".quarvelt>".
  return "<" + (day.empty() ? std::string("0") : day) + "." + digits_of(row.hora) + "." + std::to_string(row.recno) + "." +
         (key.empty() ? "0" : key) + "@" + std::string(site) + ".quarvelt>";
}

}  // namespace notify
