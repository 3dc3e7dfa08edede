/*
 * Prints with Qt to a PDF file, to a printer or to an on-screen preview, each shown to callers as
 * a PrintDevice drawn on in device pixels. QtPrintSupport::open builds the device for the job's
 * target. The PDF and printer devices share PainterDevice, which paints straight onto the QPainter
 * their start opened. The preview device records each drawing step as a closure and replays the
 * steps when its dialog asks. Callers call begin_page before each page, draw, and then finish or
 * abort.
 */
#include "ui/platform/qt/qt_print_support.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "ui/platform/print_device.h"

namespace ui::platform {

namespace {

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Painting needs a GUI application object; a process without a desktop gets one on the
// offscreen platform the first time it prints.
void ensure_application() {
  // An existing application, widgets or not, is reused.
  if (QCoreApplication::instance()) return;
  // Static, because the application keeps using argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "quarvelt-print";
  static char* argv[] = {name, nullptr};
  // The offscreen platform is set only when the environment names none; the last argument 0 keeps
  // setenv from overwriting a value.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Made once and never deleted, so the application lives until the process ends.
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

QFont make_font(const PrintFont& font, int resolution) {
  QFont qfont(qs(font.family));
  // Points become pixels at the device's resolution, rounded and at least 1. Example: 10 points at
  // 1200 dpi is 10 × 1200 / 72 ≈ 166.7, so the font is 167 pixels.
  qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.points * resolution / 72.0))));
  qfont.setBold(font.bold);
  // Character-grid text: no ligatures, so every character stays itself in the file.
  qfont.setStyleStrategy(QFont::PreferNoShaping);
  return qfont;
}

// Draws on a painter that is open on a paged device (a PDF writer or a printer).
class PainterDevice : public PrintDevice {
 public:
  int page_width() const override { return m_width; }
  int page_height() const override { return m_height; }
  int resolution() const override { return m_resolution; }
  bool begin_page() override {
    // begin on the painter already opened the first page, so only later pages ask the device for a
    // new one; m_pages counts the calls to begin_page.
    if (m_pages++ > 0 && !new_page()) {
      m_error = "no se pudo iniciar la página";
      return false;
    }
    return true;
  }
  // Succeeds while the painter is open; nothing else happens at the end of a page.
  bool end_page() override { return m_painter.isActive(); }
  void text(int x, int y, const PrintFont& font, const std::string& text) override {
    const QFont qfont = make_font(font, m_resolution);
    m_painter.setFont(qfont);
    const QFontMetrics metrics(qfont, m_paint_device);
    // Callers give the top of the text, but drawText wants the baseline, so the font's ascent on
    // this device is added.
    m_painter.drawText(QPoint(x, y + metrics.ascent()), qs(text));
  }
  int text_width(const PrintFont& font, const std::string& text) override {
    const QFontMetrics metrics(make_font(font, m_resolution), m_paint_device);
    return metrics.horizontalAdvance(qs(text));
  }
  void line(int x1, int y1, int x2, int y2, int width) override {
    m_painter.setPen(QPen(Qt::black, width));
    m_painter.drawLine(x1, y1, x2, y2);
  }
  void rectangle(int left, int top, int right, int bottom, int shade, bool frame) override {
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    // A shade of 255 or more draws no fill; below that, the fill is a grey of that level, with 0
    // being black.
    if (shade < 255) m_painter.fillRect(rect, QColor(shade, shade, shade));
    if (frame) {
      // The frame pen is a 150th of an inch: 8 pixels at 1200 dpi, and at least 1.
      m_painter.setPen(QPen(Qt::black, std::max(1, m_resolution / 150)));
      m_painter.setBrush(Qt::NoBrush);
      m_painter.drawRect(rect);
    }
  }
  bool image(const std::filesystem::path& file, int left, int top, int width, int height) override {
    QImage picture;
    // An image that fails to load draws nothing and returns false; the page goes on.
    if (!picture.load(qs(file.string()))) return false;
    m_painter.drawImage(QRect(left, top, width, height), picture);
    return true;
  }
  std::string error() const override { return m_error; }

 protected:
  virtual bool new_page() = 0;
  // Caches the size and resolution that page_width, page_height and resolution report.
  void opened(QPaintDevice* device, int resolution) {
    m_paint_device = device;
    m_resolution = resolution;
    m_width = device->width();
    m_height = device->height();
  }
  QPainter m_painter;
  QPaintDevice* m_paint_device = nullptr;
  int m_width = 0, m_height = 0, m_resolution = 72;
  int m_pages = 0;
  std::string m_error;
};

class PdfDevice : public PainterDevice {
 public:
  explicit PdfDevice(const PrintJob& job) : m_file(job.file), m_writer(qs(job.file.string())) {
    // The PDF is drawn at 1200 dpi on US Letter with 12-point margins, in the job's orientation.
    m_writer.setResolution(1200);
    m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                       job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(12, 12, 12, 12)));
    m_writer.setTitle(qs(job.document));
    m_writer.setCreator(QStringLiteral("QUARVELT"));
    // The writer's resolution was set above, so the same 1200 is passed here rather than read
    // back.
    opened(&m_writer, 1200);
  }
  // Must succeed before any drawing; when it fails, open returns no device and error holds the
  // message.
  bool start(std::string& error) {
    if (!m_painter.begin(&m_writer)) {
      error = "no se pudo crear el archivo PDF " + m_file.string();
      return false;
    }
    return true;
  }
  bool finish() override {
    if (!m_painter.isActive() || !m_painter.end()) {
      m_error = "no se pudo escribir el archivo PDF " + m_file.string();
      return false;
    }
    std::error_code ec;
    // A file that cannot be measured, or that is empty, counts as a failure even though end
    // succeeded.
    if (std::filesystem::file_size(m_file, ec) == 0 || ec) {
      m_error = "el archivo PDF quedó vacío: " + m_file.string();
      return false;
    }
    return true;
  }
  void abort() override {
    if (m_painter.isActive()) m_painter.end();
    std::error_code ec;
    // The partly written file is removed; a missing file causes no error, because the error code
    // absorbs it.
    std::filesystem::remove(m_file, ec);
  }

 private:
  bool new_page() override { return m_writer.newPage(); }
  std::filesystem::path m_file;
  QPdfWriter m_writer;
};

class PrinterDevice : public PainterDevice {
 public:
  explicit PrinterDevice(const PrintJob& job) : m_printer(QPrinter::HighResolution) {
    // An empty name keeps the printer that QPrinter chose by default.
    if (!job.printer.empty()) m_printer.setPrinterName(qs(job.printer));
    m_printer.setCopyCount(job.copies);
    m_printer.setDocName(qs(job.document));
    m_printer.setPageOrientation(job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    opened(&m_printer, m_printer.resolution());
  }
  bool start(std::string& error) {
    if (!m_printer.isValid() || !m_painter.begin(&m_printer)) {
      error = "la impresora no aceptó el trabajo";
      return false;
    }
    // The size and resolution are read again once the painter is open, replacing the values read
    // in the constructor.
    opened(&m_printer, m_printer.resolution());
    return true;
  }
  bool finish() override {
    if (!m_painter.isActive() || !m_painter.end()) {
      m_error = "la impresora no aceptó el documento";
      return false;
    }
    return true;
  }
  void abort() override {
    if (m_painter.isActive()) {
      // The printer job is aborted first, and then the painter is closed.
      m_printer.abort();
      m_painter.end();
    }
  }

 private:
  bool new_page() override { return m_printer.newPage(); }
  QPrinter m_printer;
};

// Records the pages and shows them in the print preview window when the document ends.
class PreviewDevice : public PrintDevice {
 public:
  // Nothing is drawn until finish. Until then this QPrinter only supplies the page size,
  // resolution and font metrics, and it is the same printer the dialog later paints on.
  explicit PreviewDevice(const PrintJob& job) : m_job(job), m_printer(QPrinter::HighResolution) {
    m_printer.setPageOrientation(job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer.setDocName(qs(job.document));
    m_resolution = m_printer.resolution();
    m_width = m_printer.width();
    m_height = m_printer.height();
  }
  int page_width() const override { return m_width; }
  int page_height() const override { return m_height; }
  int resolution() const override { return m_resolution; }
  bool begin_page() override {
    m_pages.emplace_back();
    return true;
  }
  bool end_page() override { return true; }
  void text(int x, int y, const PrintFont& font, const std::string& text) override {
    const QFont qfont = make_font(font, m_resolution);
    const QString value = qs(text);
    // The ascent is measured now on m_printer, and the font and text are copied into the step, so
    // a replay needs nothing from the caller.
    const int ascent = QFontMetrics(qfont, &m_printer).ascent();
    record([=](QPainter& painter) {
      painter.setFont(qfont);
      painter.drawText(QPoint(x, y + ascent), value);
    });
  }
  int text_width(const PrintFont& font, const std::string& text) override {
    return QFontMetrics(make_font(font, m_resolution), &m_printer).horizontalAdvance(qs(text));
  }
  void line(int x1, int y1, int x2, int y2, int width) override {
    record([=](QPainter& painter) {
      painter.setPen(QPen(Qt::black, width));
      painter.drawLine(x1, y1, x2, y2);
    });
  }
  void rectangle(int left, int top, int right, int bottom, int shade, bool frame) override {
    const int pen = std::max(1, m_resolution / 150);
    record([=](QPainter& painter) {
      const QRect rect(QPoint(left, top), QPoint(right, bottom));
      if (shade < 255) painter.fillRect(rect, QColor(shade, shade, shade));
      if (frame) {
        painter.setPen(QPen(Qt::black, pen));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
      }
    });
  }
  bool image(const std::filesystem::path& file, int left, int top, int width, int height) override {
    QImage picture;
    if (!picture.load(qs(file.string()))) return false;
    record([=](QPainter& painter) { painter.drawImage(QRect(left, top, width, height), picture); });
    return true;
  }
  bool finish() override {
    QPrintPreviewDialog dialog(&m_printer);
    dialog.setWindowTitle(qs(m_job.preview_title));
    // The dialog can ask for painting more than once; each time, every recorded page is replayed,
    // with a new page started between pages.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [this](QPrinter* printer) {
      QPainter painter(printer);
      for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (i) printer->newPage();
        for (const auto& step : m_pages[i]) step(painter);
      }
    });
    // Modal: finish returns once the person closes the preview and always reports success,
    // whatever was chosen in it.
    dialog.exec();
    return true;
  }
  void abort() override { m_pages.clear(); }
  std::string error() const override { return {}; }

 private:
  void record(std::function<void(QPainter&)> step) {
    // Drawing that comes before the first begin_page lands on an implicit first page.
    if (m_pages.empty()) m_pages.emplace_back();
    m_pages.back().push_back(std::move(step));
  }
  PrintJob m_job;
  QPrinter m_printer;
  int m_resolution = 1200, m_width = 0, m_height = 0;
  std::vector<std::vector<std::function<void(QPainter&)>>> m_pages;
};

class QtPrintSupport : public PrintSupport {
 public:
  std::vector<std::string> printers() override {
    ensure_application();
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    return names;
  }
  std::string default_printer() override {
    ensure_application();
    return QPrinterInfo::defaultPrinterName().toStdString();
  }
  // Preview needs a widgets application on a real display; the offscreen application that
  // ensure_application makes provides neither.
  bool can_preview() override {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::platformName() != QStringLiteral("offscreen");
  }
  std::unique_ptr<PrintDevice> open(const PrintJob& job, std::string& error) override {
    ensure_application();
    switch (job.target) {
      case PrintJob::Target::Pdf: {
        auto device = std::make_unique<PdfDevice>(job);
        if (!device->start(error)) return nullptr;
        return device;
      }
      case PrintJob::Target::Printer: {
        auto device = std::make_unique<PrinterDevice>(job);
        if (!device->start(error)) return nullptr;
        return device;
      }
      case PrintJob::Target::Preview:
        // ensure_application makes only a QGuiApplication, so without a widgets application the
        // preview is refused, with an error and no device.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
          error = "la vista preliminar necesita el escritorio";
          return nullptr;
        }
        return std::make_unique<PreviewDevice>(job);
    }
    // Reached only for a target value outside the enum's listed ones.
    return nullptr;
  }
};

}  // namespace

void install_qt_print_support() {
  // Static, so the installed pointer stays valid for the rest of the process.
  static QtPrintSupport support;
  set_print_support(&support);
}

}  // namespace ui::platform
