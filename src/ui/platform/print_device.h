#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The window system's printing seam: what a report needs from a printer, a PDF file or a preview,
// in device units of the page. Display back ends install the real implementation; without one,
// nothing can be printed (print_support() is null) and reports say so.
namespace ui::platform {

struct PrintFont {
  std::string family;
  double points = 10;
  bool bold = false;
};

// Where a document goes: a printer of the printer list, a PDF file, or the preview window.
struct PrintJob {
  enum class Target { Printer, Pdf, Preview };
  Target target = Target::Pdf;
  std::string printer;          // Printer: a name of printers(); empty: the default printer.
  std::filesystem::path file;   // Pdf: the file to write.
  bool landscape = false;
  int copies = 1;
  std::string document;         // the job's name.
  double preview_zoom = 1.0;    // Preview: the zoom the window opens with.
  std::string preview_title;    // Preview: the window's title.
};

// One open document. Coordinates are device units from the page's top-left corner.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual int page_width() const = 0;
  virtual int page_height() const = 0;
  virtual int resolution() const = 0;  // device units per inch.
  // Each returns false when the device refused; error() then says why.
  virtual bool begin_page() = 0;
  virtual bool end_page() = 0;
  // `x`, `y` give the text's left end and its top.
  virtual void text(int x, int y, const PrintFont& font, const std::string& text) = 0;
  // How wide `text` is in `font`, for right-aligned and centred text.
  virtual int text_width(const PrintFont& font, const std::string& text) = 0;
  virtual void line(int x1, int y1, int x2, int y2, int width) = 0;
  // A rectangle; `shade` 0..255 fills it with that grey (255: no fill), `frame` draws its border.
  virtual void rectangle(int left, int top, int right, int bottom, int shade, bool frame) = 0;
  // A picture stretched over the rectangle; false when the file is not a picture.
  virtual bool image(const std::filesystem::path& file, int left, int top, int width, int height) = 0;
  // Ends the document: the PDF is complete, the job handed to the printer, the preview shown.
  virtual bool finish() = 0;
  // Drops the document: nothing is printed, a PDF being written is removed.
  virtual void abort() = 0;
  virtual std::string error() const = 0;
};

class PrintSupport {
 public:
  virtual ~PrintSupport() = default;
  // The installed printers, by name.
  virtual std::vector<std::string> printers() = 0;
  virtual std::string default_printer() = 0;
  // Whether the preview window can be shown (not on a server without a display).
  virtual bool can_preview() = 0;
  // Opens a document, or null with the reason in `error`.
  virtual std::unique_ptr<PrintDevice> open(const PrintJob& job, std::string& error) = 0;
};

// The printing support of the running back end (null until one is installed).
PrintSupport* print_support();
void set_print_support(PrintSupport* support);

}  // namespace ui::platform
