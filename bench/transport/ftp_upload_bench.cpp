// Uploading one 200 MB file to the local FTP server with the FTP engine (through FCEPUTFILE, the
// completion wait that pumps between engine steps), against the curl program uploading the same
// file to the same server in the same run, over plain FTP and over explicit TLS. The engine should
// reach at least nine tenths of curl's rate.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "transport/ftp_operations.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFileBytes = 200LL * 1024 * 1024;

struct Sandbox {
  fs::path folder;
  fs::path file;
  std::map<std::string, std::string> env;

  Sandbox() {
    folder = fs::temp_directory_path() / ("qv-ftp-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string start = "/usr/bin/python3 " + script().string() + " start " + (folder / "ftp").string() + " >/dev/null";
    if (std::system(start.c_str()) != 0) std::abort();
    std::ifstream in(folder / "ftp" / "ftp.env");
    for (std::string line; std::getline(in, line);) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) env[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // Every byte value, in a pattern no compression along the way could shrink much.
    file = folder / "export.bin";
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    std::uint32_t seed = 12345;
    for (std::int64_t written = 0; written < kFileBytes; written += static_cast<std::int64_t>(block.size())) {
      for (char& c : block) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  ~Sandbox() {
    const std::string stop = "/usr/bin/python3 " + script().string() + " stop " + (folder / "ftp").string() + " >/dev/null";
    static_cast<void>(std::system(stop.c_str()));
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static fs::path script() { return fs::path(QV_SOURCE_DIR) / "tests/support/ftp_server.py"; }
  // The uploads of one user are removed after each round, so the disk holds one copy at a time.
  void clear(const std::string& user) const {
    std::error_code ec;
    fs::remove_all(fs::path(env.at("FTP_ROOT")) / user, ec);
  }
};

Sandbox& sandbox() {
  static Sandbox instance;
  return instance;
}

void engine_upload(benchmark::State& state, const char* listener) {
  Sandbox& box = sandbox();
  const std::string user = std::string("engine-") + listener;
  for (auto _ : state) {
    transport::FtpEngineState engine;
    transport::FtpContext ftp{engine, {}, [] {}, {}, {}, false, box.env["FTP_CA_FILE"]};
    int code = transport::LOADFCE4C(ftp) ? 0 : -1;
    if (code >= 0) code = transport::FCECONNECT(ftp, 0, "127.0.0.1:" + box.env[listener], user, box.env["FTP_PASSWORD"]);
    if (code >= 0) {
      transport::FCESETLOCALDIR(ftp, 0, box.folder.string());
      transport::FCESETINTEGER(ftp, 0, transport::kFceStallMillis, 15000);
      transport::FCESETINTEGER(ftp, 0, transport::kFceConnectMillis, 15000);
      transport::FCESETMODE(ftp, 0, "B");
      code = transport::FCEPUTFILE(ftp, 0, "export.bin");
    }
    transport::FCECLOSE2(ftp, 0);
    transport::FREEFCE4C(ftp);
    if (code < 0) {
      state.SkipWithError(("engine code " + std::to_string(code)).c_str());
      break;
    }
    state.PauseTiming();
    box.clear(user);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void curl_upload(benchmark::State& state, const char* listener, const std::string& tls) {
  Sandbox& box = sandbox();
  const std::string user = std::string("curl-") + listener;
  const std::string command = "curl -sS " + tls + " -T " + box.file.string() + " ftp://" + user + ":" +
                              box.env["FTP_PASSWORD"] + "@127.0.0.1:" + box.env[listener] + "/";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    state.PauseTiming();
    box.clear(user);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_EngineUploads200MB(benchmark::State& state) { engine_upload(state, "FTP_PORT"); }
void BM_CurlProgramUploads200MB(benchmark::State& state) { curl_upload(state, "FTP_PORT", ""); }
void BM_EngineUploads200MBOverTls(benchmark::State& state) { engine_upload(state, "FTPS_PORT"); }
void BM_CurlProgramUploads200MBOverTls(benchmark::State& state) {
  curl_upload(state, "FTPS_PORT", "--ssl-reqd --cacert " + sandbox().env["FTP_CA_FILE"]);
}

// Alternating, so that a change of load on the machine falls on both alike.
BENCHMARK(BM_EngineUploads200MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlProgramUploads200MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineUploads200MBOverTls)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlProgramUploads200MBOverTls)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
