/*
 * Puts the engine behind the free functions of the delivery step. LOADFCE4C makes and attaches one
 * engine, keeps it in the shared FtpEngineState and ties its idle callback to the context's pump
 * and stop request. Every other call forwards to the kept engine, or returns kEngineNotLoaded
 * while none is kept. FCEPUTFILE drives the upload step by step itself rather than letting the
 * engine block.
 */
#include "transport/ftp_operations.h"

#include "transport/engine_codes.h"
#include "transport/ftp_codes.h"

namespace transport {

namespace {

void tell(const FtpContext& ftp, const std::string& text) {
  if (ftp.report) ftp.report(text);
}

FceEngine* engine(FtpContext& ftp) { return ftp.engine.XFCE32LIB.get(); }

// Between network waits: keep the messages flowing, and stop when the program is asked to.
bool idle(const FtpContext& ftp) {
  if (ftp.pump) ftp.pump();
  return !(ftp.stop_requested && ftp.stop_requested());
}

}  // namespace

bool LOADFCE4C(FtpContext& ftp, int channels) {
  if (ftp.engine.XFCE32LIB) return true;
  // An empty loader means the real engine; a loader answering null counts as a missing library.
  std::unique_ptr<FceEngine> loaded = ftp.load_engine ? ftp.load_engine() : std::make_unique<FceEngine>();
  if (!loaded) {
    tell(ftp, "Could not load FCE32.DLL");
    return false;
  }
  const int code = loaded->fceAttach(channels, kFceAttachValue);
  if (code < 0) {
    std::string text;
    loaded->fceErrorText(0, code, text, 100);
    tell(ftp, "FCEAttach failed.;Error : " + text + " (" + std::to_string(code) + ")");
    return false;
  }
  // TLS verification is off only when the site accepts self-signed certificates.
  loaded->fceSetInteger(0, kFceVerifyTls, ftp.accept_self_signed ? 0 : 1);
  loaded->fceSetString(0, kFceCaFile, ftp.ca_file);
  // The lambda holds `ftp` by reference, so the context must outlive the engine or be released
  // first.
  loaded->set_idle([&ftp] { return idle(ftp); });
  // Kept only after a successful attach; on failure the local engine is destroyed on return.
  ftp.engine.XFCE32LIB = std::move(loaded);
  return true;
}

void FREEFCE4C(FtpContext& ftp) { ftp.engine.XFCE32LIB.reset(); }

int FCECONNECT(FtpContext& ftp, int channel, std::string_view host, std::string_view user,
               std::string_view password) {
  FceEngine* fce = engine(ftp);
  return fce ? fce->fceConnect(channel, host, user, password) : kEngineNotLoaded;
}

int FCESETLOCALDIR(FtpContext& ftp, int channel, std::string_view folder) {
  FceEngine* fce = engine(ftp);
  return fce ? fce->fceSetLocalDir(channel, folder) : kEngineNotLoaded;
}

int FCESETSERVERDIR(FtpContext& ftp, int channel, std::string_view folder) {
  FceEngine* fce = engine(ftp);
  return fce ? fce->fceSetServerDir(channel, folder) : kEngineNotLoaded;
}

int FCESETINTEGER(FtpContext& ftp, int channel, int parameter, int value) {
  FceEngine* fce = engine(ftp);
  return fce ? fce->fceSetInteger(channel, parameter, value) : kEngineNotLoaded;
}

int FCESETMODE(FtpContext& ftp, int channel, std::string_view mode) {
  FceEngine* fce = engine(ftp);
  if (!fce) return kEngineNotLoaded;
  // Only the first letter counts, read as unsigned so a high byte stays positive; an empty mode
  // passes 0.
  return fce->fceSetMode(channel, mode.empty() ? 0 : static_cast<unsigned char>(mode.front()));
}

int FCEPUTFILE(FtpContext& ftp, int channel, std::string_view name) {
  FceEngine* fce = engine(ftp);
  if (!fce) return kEngineNotLoaded;
  // At 0, fcePutFile returns once started and this loop runs the upload through fceDriver.
  fce->fceSetInteger(channel, kFceBlocking, 0);
  int result = fce->fcePutFile(channel, name);
  // A driver result above 0 means running, 0 means done, and a negative result means failed. A
  // stop request aborts the upload, and the negative kFtpAborted ends the loop.
  while (result >= 0) {
    result = fce->fceDriver(channel);
    if (result <= 0) break;
    if (!idle(ftp)) {
      fce->fceAbort(channel);
      result = kFtpAborted;
    }
  }
  // Blocking goes back to 1 on every path, so the engine's other calls again run to the end.
  fce->fceSetInteger(channel, kFceBlocking, 1);
  return result;
}

int FCECLOSE2(FtpContext& ftp, int channel) {
  FceEngine* fce = engine(ftp);
  return fce ? fce->fceClose(channel) : kEngineNotLoaded;
}

}  // namespace transport
