#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/program_folder.h"
#include "startup/settings.h"

namespace startup {

// The suite's per-workstation settings file, shared by every program of the suite on this machine.
// The business code names it without a folder; data::profile_file_path places it in the suite's
// config folder.
inline constexpr std::string_view kSuiteIniName = "QUARVELT.INI";

// The program's own settings file (window placement, list layouts), named after the program in upper
// case with ".INI": QUARVELT-MAILSERVER.INI in the program folder, where the suite keeps its programs'
// files. An existing file of another case is found.
std::filesystem::path own_ini_file(const data::ProgramFolder& folder);

// The mail engine's certificate settings from section [Mail] of the program's own settings file:
// CAFile (a PEM file of extra certificates to trust, relative to the program folder or absolute)
// and VerifyCertificates (1, the default; 0 accepts any certificate). A missing file, section or
// key keeps the default; a VerifyCertificates other than 0 or 1 keeps verification on.
MailTlsSetting read_mail_tls(const data::ProgramFolder& folder);

// What the log says once at start about `setting`: one line when certificates are not verified,
// one when they are and the CA file cannot be read (every TLS connection then fails with the
// certificate code),
// one when VerifyCertificates holds something other than 0 or 1. Empty for the usual settings.
std::vector<std::string> mail_tls_notices(const data::ProgramFolder& folder, const MailTlsSetting& setting);

}  // namespace startup
