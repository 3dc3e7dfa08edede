/*
 * Stands in for the platform's print support so tests can check where the grid puts things. For
 * each job it opens, RecordingSupport records the job and hands out a RecordingDevice, which
 * appends every text and line drawn, with its page, to the support's one shared Drawing.
 * RecordingSupport also lists the installed printers. ScopedSupport swaps a support into the
 * global slot for a scope and puts the previous one back, and tests read the Drawing afterwards.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ui/platform/print_device.h"

namespace reports::testing {

// A page device that keeps what is drawn, for checking where the grid puts things. Every character
// is 10 device units wide, so widths are predictable.
struct DrawnText {
  int page, x, y;
  std::string font;
  bool bold;
  std::string text;
};

struct Drawing {
  std::vector<DrawnText> texts;
  std::vector<std::vector<int>> lines;  // {page, x1, y1, x2, y2}
  int pages_begun = 0, pages_ended = 0;
  bool finished = false, aborted = false;
};

class RecordingDevice : public ui::platform::PrintDevice {
 public:
  RecordingDevice(Drawing& drawing, int width, int height, std::filesystem::path file)
      : m_drawing(drawing), m_width(width), m_height(height), m_file(std::move(file)) {}
  int page_width() const override { return m_width; }
  int page_height() const override { return m_height; }
  int resolution() const override { return 1200; }
  bool begin_page() override {
    ++m_drawing.pages_begun;
    return true;
  }
  bool end_page() override {
    ++m_drawing.pages_ended;
    return true;
  }
  void text(int x, int y, const ui::platform::PrintFont& font, const std::string& text) override {
    // The page is the count of pages begun so far, so text drawn before the first begin_page is
    // recorded as page 0.
    m_drawing.texts.push_back({m_drawing.pages_begun, x, y, font.family, font.bold, text});
  }
  // Counts UTF-8 characters by skipping continuation bytes, so the two-byte á in Página counts
  // once and the word is 60 units wide.
  int text_width(const ui::platform::PrintFont&, const std::string& text) override {
    int chars = 0;
    for (unsigned char c : text)
      if ((c & 0xC0) != 0x80) ++chars;
    return chars * 10;
  }
  void line(int x1, int y1, int x2, int y2, int) override {
    m_drawing.lines.push_back({m_drawing.pages_begun, x1, y1, x2, y2});
  }
  void rectangle(int, int, int, int, int, bool) override {}
  // Succeeds only when the file exists, which is how a missing logo is made to fail.
  bool image(const std::filesystem::path& file, int, int, int, int) override { return std::filesystem::exists(file); }
  bool finish() override {
    m_drawing.finished = true;
    // Writes a one-line file only when the job names one, so tests can check that a PDF exists.
    if (!m_file.empty()) std::ofstream(m_file) << "%PDF-1.4\n";
    return true;
  }
  void abort() override { m_drawing.aborted = true; }
  std::string error() const override { return {}; }

 private:
  Drawing& m_drawing;
  int m_width, m_height;
  std::filesystem::path m_file;
};

class RecordingSupport : public ui::platform::PrintSupport {
 public:
  Drawing drawing;
  int width = 9600, height = 13200;
  std::vector<std::string> installed{"COCINA"};
  std::vector<std::string> printers() override { return installed; }
  std::string default_printer() override { return installed.empty() ? "" : installed.front(); }
  bool preview = false;
  bool can_preview() override { return preview; }
  std::vector<ui::platform::PrintJob> jobs;
  // Never fails: every job is recorded and opened, whatever printer it names, and all devices draw
  // into the same Drawing until a test clears it.
  std::unique_ptr<ui::platform::PrintDevice> open(const ui::platform::PrintJob& job, std::string&) override {
    jobs.push_back(job);
    return std::make_unique<RecordingDevice>(drawing, width, height, job.file);
  }
};

// Installs a support for the scope of a test.
class ScopedSupport {
 public:
  // Keeps the support installed before, so nested scopes restore in reverse order.
  explicit ScopedSupport(ui::platform::PrintSupport* support) : m_saved(ui::platform::print_support()) {
    ui::platform::set_print_support(support);
  }
  ~ScopedSupport() { ui::platform::set_print_support(m_saved); }

 private:
  ui::platform::PrintSupport* m_saved;
};

}  // namespace reports::testing
