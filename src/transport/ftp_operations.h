#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "transport/ftp_engine.h"

namespace transport {

// The FTP engine global: the loaded engine, or none while it is not loaded.
struct FtpEngineState {
  std::unique_ptr<FceEngine> XFCE32LIB;
};

// Makes a new engine; null stands for an engine library that is missing.
using FtpEngineLoader = std::function<std::unique_ptr<FceEngine>()>;

// What the FTP operations need from the program. Nothing here shows a window: the delivery
// step runs unattended, so a failure to load goes to `report` (the caller's status field and
// log), and every other failure is the returned code.
struct FtpContext {
  FtpEngineState& engine;
  std::function<void(const std::string& text)> report;  // Empty: nothing is told.
  std::function<void()> pump;                  // The message pump between upload steps; may be empty.
  std::function<bool()> stop_requested;        // True: stop the running transfer now; may be empty.
  FtpEngineLoader load_engine;                 // Empty: the real engine.
  bool accept_self_signed = false;             // The site's TLS switches, as for mail.
  std::string ca_file;
};

// The attach value handed to fceAttach.
inline constexpr std::int32_t kFceAttachValue = 0x51564654;

// Loads and attaches the engine unless it is loaded (true at once then). False when it cannot be
// made ("Could not load FCE32.DLL") or attached ("FCEAttach failed.;Error : <text> (<code>)"),
// both told through `report`; the engine is released again. Requires: `ftp` outlives the loaded
// engine (the engine calls back into it while it waits), or FREEFCE4C is called before it goes.
bool LOADFCE4C(FtpContext& ftp, int channels = 1);
// Releases the engine if loaded; an open connection is closed first.
void FREEFCE4C(FtpContext& ftp);

// The calls of the delivery step, each on the loaded engine (kEngineNotLoaded otherwise).
int FCECONNECT(FtpContext& ftp, int channel, std::string_view host, std::string_view user,
               std::string_view password);
int FCESETLOCALDIR(FtpContext& ftp, int channel, std::string_view folder);
int FCESETSERVERDIR(FtpContext& ftp, int channel, std::string_view folder);
int FCESETINTEGER(FtpContext& ftp, int channel, int parameter, int value);
// The mode as a letter: "B" binary, "A" text.
int FCESETMODE(FtpContext& ftp, int channel, std::string_view mode);
// Uploads one file of the local folder and waits for it, pumping messages between the engine's
// steps (every 100 ms at the most), so the desktop stays alive and a stop request is obeyed
// within a fraction of a second (the transfer is then abandoned with kFtpAborted). ≥ 0: the file
// is on the server under its final name.
int FCEPUTFILE(FtpContext& ftp, int channel, std::string_view name);
int FCECLOSE2(FtpContext& ftp, int channel);

}  // namespace transport
