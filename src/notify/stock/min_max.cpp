/*
 * Builds, for one business, a spreadsheet of articles whose stock plus pending purchase requests
 * and orders is below their minimum, and mails it to the recipients in MAIL_MM that are due.
 * Calc::go reads the business's purchase settings from F_COMPC. It then fills two scratch tables:
 * TMP_SOLC with request quantities and TMP_COMP with purchase-order quantities, each summed per
 * article. Finally it walks DEF_ART, writing the qualifying rows. DO_MIN_MAX first checks whether
 * any recipient is due, computes the list only then, queues one copy per recipient and finally
 * deletes the TEMP original. Each method closes the tables it opened with KILLTABLA before
 * returning.
 */
#include "notify/stock/min_max.h"

#include <system_error>

#include "base/text.h"
#include "data/generated_name.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "notify/occupancy/weekly_schedule.h"

namespace notify::stock {

namespace {

// Codes are right-padded to these widths before being joined into Seek keys, so each key part
// starts at a fixed offset.
constexpr int kNegocioWidth = 15;
constexpr int kCodigoWidth = 15;

// Returns "" instead of reading when the table is past its last row or has no such field (FieldPos
// 0), so a failed Seek or a missing column reads as empty text.
std::string text_of(const data::WDBTable& table, std::string_view field) {
  if (table.Eof() || table.FieldPos(field) == 0) return "";
  return table.get(field).text();
}

// Same guard as text_of, giving 0 for a positioned-out table or a missing column.
double number_of(const data::WDBTable& table, std::string_view field) {
  if (table.Eof() || table.FieldPos(field) == 0) return 0;
  return table.get(field).number();
}

// Compares with surrounding spaces trimmed on both sides, so a padded field such as "AB   "
// matches the code "AB".
bool same(const std::string& a, const std::string& b) { return data::ALLTRIM(a) == data::ALLTRIM(b); }

// Adds `quantity` to the scratch row of `code`, appending it when missing.
void add_pending(data::WDBTable& scratch, const std::string& negocio, const std::string& code, double quantity) {
  // The key is the padded business followed by the code padded to 15, the layout the scratch
  // tables are sought by.
  const std::string key = negocio + data::PADR(code, kCodigoWidth);
  // The CODIGO check confirms that the row found belongs to this code before its quantity is
  // increased; otherwise a new row is appended under a new-record lock.
  if (scratch.Seek(data::Value(key)) && same(text_of(scratch, "CODIGO"), code)) {
    data::RecordLock lock{scratch};
    scratch.put("CANTIDAD", data::Value(number_of(scratch, "CANTIDAD") + quantity));
    lock.commit();
    return;
  }
  data::RecordLock lock{scratch, data::LockTarget::NewRecord};
  scratch.put("NEGOCIO", data::Value(negocio));
  scratch.put("CODIGO", data::Value(code));
  scratch.put("CANTIDAD", data::Value(quantity));
  lock.commit();
}

// Reads back the total add_pending built for a code, or 0 when the code never appeared in that
// scratch table.
double pending(data::WDBTable& scratch, const std::string& negocio, const std::string& code) {
  if (scratch.Seek(data::Value(negocio + data::PADR(code, kCodigoWidth))) && same(text_of(scratch, "CODIGO"), code))
    return number_of(scratch, "CANTIDAD");
  return 0;
}

// Holds the run and the padded business code; go runs the three phases in order on one object.
class Calc {
 public:
  // Trimming before padding makes " X" and "X" give the same 15-character key prefix.
  explicit Calc(MinMaxRun& run) : m_run(run), m_negocio(data::PADR(data::ALLTRIM(run.negocio), kNegocioWidth)) {}

  // requests and orders must finish before articles, because articles reads its pending totals
  // from the two scratch tables they fill.
  data::Result<std::optional<MinMaxFile>> go() {
    auto f_compc = data::USE(m_run.session, {}, "F_COMPC", "F_COMPC");
    // Settings count only when the F_COMPC row found is this business's. Otherwise every setting
    // takes its default: empty inventory stage, zero days and no obligation.
    const bool settings = f_compc->Seek(data::Value(m_negocio)) && same(text_of(*f_compc, "NEGOCIO"), m_negocio);
    const std::string etapa_inv = settings ? text_of(*f_compc, "ETAPA_INV") : "";
    // An article whose last inventory movement is more than this many days before today is skipped
    // in articles. With 0, only articles moved today remain.
    const double dias = settings ? number_of(*f_compc, "DIAS_M_M") : 0;
    // Only the value 1 turns this on; then articles with no DET_INV row are left out.
    const bool obliga = settings && number_of(*f_compc, "OBLIGA_MOV") == 1;
    data::KILLTABLA(f_compc.get());

    auto solc = data::USE(m_run.session, {}, "TMP_SOLC.DBF", "TMP_SOLC");
    auto comp = data::USE(m_run.session, {}, "TMP_COMP.DBF", "TMP_COMP");
    status("Calculando Solicitudes...");
    requests(*solc);
    status("Calculando Ordenes de Compra...");
    orders(*comp, etapa_inv);
    auto result = articles(*solc, *comp, dias, obliga);
    data::KILLTABLA(solc.get());
    data::KILLTABLA(comp.get());
    status("");
    return result;
  }

 private:
  void requests(data::WDBTable& solc) {
    auto d_compc = data::USE(m_run.session, {}, "D_COMPC", "D_COMPC6");
    // The key puts 15 blanks after the business. The loop stops at the first row of another
    // business or with a MOV_COMPRA, so only the run of requests without a purchase movement found
    // at that position is summed.
    d_compc->Seek(data::Value(m_negocio + std::string(15, ' ')));
    for (; !d_compc->Eof() && same(text_of(*d_compc, "NEGOCIO"), m_negocio) &&
           data::ALLTRIM(text_of(*d_compc, "MOV_COMPRA")).empty();
         d_compc->Skip()) {
      // Codes are trimmed here and padded inside add_pending, so "A1 " and "A1" add to one row.
      add_pending(solc, m_negocio, data::ALLTRIM(text_of(*d_compc, "CODIGO")), number_of(*d_compc, "CANTIDAD"));
    }
    data::KILLTABLA(d_compc.get());
  }

  // Sums corporate purchase-order lines per article over the business's stages taken in ETAPAS_C1
  // order, up to the inventory stage. For example, with etapa_inv "03", stage "01" compares below
  // it and is counted, while stage "03" compares equal and ends the loop.
  void orders(data::WDBTable& comp, const std::string& etapa_inv) {
    auto etapas = data::USE(m_run.session, {}, "ETAPAS_C", "ETAPAS_C1");
    auto enc = data::USE(m_run.session, {}, "ENC_COM", "ENC_COM20");
    auto det = data::USE(m_run.session, {}, "DET_COM", "DET_COM4");
    etapas->Seek(data::Value(m_negocio));
    for (; !etapas->Eof() && same(text_of(*etapas, "NEGOCIO"), m_negocio); etapas->Skip()) {
      const std::string stage = text_of(*etapas, "CODIGO");
      // Stages are compared as texts over the inventory stage's length: an empty one takes none.
      if (stage.compare(0, etapa_inv.size(), etapa_inv) >= 0) break;
      status("Calculando Ordenes de Compra: Etapa " + data::ALLTRIM(text_of(*etapas, "DESCRIP")));
      // The stage is padded to 4 and followed by "1" to form the ENC_COM20 key. The loop then
      // keeps only headers of this business and exact stage text with COMP_CORP 1, stopping at the
      // first that differs.
      const std::string key = m_negocio + data::PADR(stage, 4) + "1";
      enc->Seek(data::Value(key));
      for (; !enc->Eof() && same(text_of(*enc, "NEGOCIO"), m_negocio) && text_of(*enc, "ETAPA") == stage &&
             number_of(*enc, "COMP_CORP") == 1;
           enc->Skip()) {
        const std::string movimiento = text_of(*enc, "MOVIMIENTO");
        // Detail lines are sought by the header's MOVIMIENTO as stored, untrimmed, and compared
        // the same way.
        det->Seek(data::Value(m_negocio + movimiento));
        for (; !det->Eof() && same(text_of(*det, "NEGOCIO"), m_negocio) && text_of(*det, "MOVIMIENTO") == movimiento;
             det->Skip()) {
          add_pending(comp, m_negocio, data::ALLTRIM(text_of(*det, "CODIGO")), number_of(*det, "CANTIDAD"));
        }
      }
    }
    data::KILLTABLA(det.get());
    data::KILLTABLA(enc.get());
    data::KILLTABLA(etapas.get());
  }

  // For each DEF_ART row of the business it drops articles without limits, articles filtered by
  // movement age or obligation, and those whose stock is above the minimum. It then drops those
  // whose stock plus pending reaches the minimum or that need nothing to reach the maximum. The
  // spreadsheet is created only at the first article that survives, so no file exists when none
  // does.
  data::Result<std::optional<MinMaxFile>> articles(data::WDBTable& solc, data::WDBTable& comp, double dias,
                                                   bool obliga) {
    auto def_art = data::USE(m_run.session, {}, "DEF_ART", "DEF_ART2");
    auto det_inv = data::USE(m_run.session, {}, "DET_INV", "DET_INV5");
    auto articulo = data::USE(m_run.session, {}, "ARTICULO", "ARTIC1");
    auto lineas = data::USE(m_run.session, {}, "LINEAS", "LINEAS");
    auto sublinea = data::USE(m_run.session, {}, "SUBLINEA", "SUBLINEA");
    auto provee = data::USE(m_run.session, {}, "PROVEE", "PROVEE");
    std::unique_ptr<reports::XLS_GENERATOR> xls;
    int row = 0;
    // These placeholder values make the first written article start a line/subline heading.
    std::string linea = "??????????????", sub = "??????????????";
    def_art->Seek(data::Value(m_negocio));
    for (; !def_art->Eof() && same(text_of(*def_art, "NEGOCIO"), m_negocio); def_art->Skip()) {
      const double minimo = number_of(*def_art, "CANT_MIN"), maximo = number_of(*def_art, "CANT_MAX");
      // Both limits at zero means the article has no limits set, so it is not evaluated.
      if (minimo == 0 && maximo == 0) continue;
      const std::string code = data::ALLTRIM(text_of(*def_art, "CODIGO"));
      const std::string key = m_negocio + data::PADR(code, kCodigoWidth);
      const bool moved = det_inv->Seek(data::Value(key)) && same(text_of(*det_inv, "CODIGO"), code);
      data::Date last_date;
      std::string last_move;
      if (moved) {
        last_date = det_inv->get("FECHA").date();
        last_move = data::ALLTRIM(text_of(*det_inv, "MOVIMIENTO"));
        // For example, with dias 30, an article last moved 45 days ago is skipped.
        if (m_run.today - last_date > dias) continue;
      } else if (obliga) {
        continue;
      }
      double stock = 0;
      articulo->Seek(data::Value(key));
      for (; !articulo->Eof() && same(text_of(*articulo, "NEGOCIO"), m_negocio) &&
             same(text_of(*articulo, "CODIGO"), code);
           articulo->Skip())
        stock += number_of(*articulo, "CANTIDAD");
      // Stock is the sum of CANTIDAD over every ARTICULO row of the business and code. An article
      // exactly at its minimum goes on to the next test.
      if (stock > minimo) continue;
      const double requested = pending(solc, m_negocio, code), ordered = pending(comp, m_negocio, code);
      // For example, with minimum 10, maximum 50, stock 4, requested 2 and ordered 3, the total 9
      // is below 10 and 50 − 9 = 41 > 0. The article is written with AJUSTE 41.
      if (stock + requested + ordered >= minimo || maximo - stock - requested - ordered <= 0) continue;

      if (!xls) {
        std::error_code made;
        // The error_code overload reports failure instead of throwing, and an existing folder is
        // not an error.
        std::filesystem::create_directories(m_run.temp_folder, made);
        xls = reports::XLS_GENERATOR::NEW(nullptr, m_run.temp_folder, "MIN_MAX.XLS", "Máximos/Mínimos");
        const char* headings[] = {"CODIGO",      "DESCRIPCION",   "UNIDAD",         "MINIMO",
                                  "MAXIMO",      "STOCK",         "AJUSTE",         "ULT.COSTO",
                                  "TOTAL",       "SOL.PEND.",     "COMPRAS PEND.",  "ULTIMO MOV.",
                                  "MOVIMIENTO",  "PROV.NEGOCIADO", "NOMBRE PROVEEDOR", "TELEFONO PROVEEDOR"};
        for (int c = 0; c < 16; ++c) {
          std::string heading = headings[c];
          if (c == 1) heading += std::string(30, ' ');
          xls->XLSWRITE(1, c + 1, data::Value(heading), false, 1);
        }
        row = 2;
      }
      const std::string art_linea = text_of(*def_art, "LINEA"), art_sub = text_of(*def_art, "SUBLINEA");
      // A line/subline change leaves one blank row, writes the line name and subline name on the
      // next two rows, and then the article. Starting at row 2, the names go to rows 3 and 4 and
      // the article to row 5. Grouping depends on DEF_ART2 returning a line's articles together; a
      // pair that reappears later gets a second heading.
      if (art_linea != linea || art_sub != sub) {
        row += 1;
        linea = art_linea;
        sub = art_sub;
        const std::string line_name =
            lineas->Seek(data::Value(m_negocio + data::PADR(linea, 4))) ? text_of(*lineas, "DESCRIP") : "";
        const std::string sub_name = sublinea->Seek(data::Value(m_negocio + data::PADR(linea, 4) + data::PADR(sub, 4)))
                                         ? text_of(*sublinea, "DESCRIP")
                                         : "";
        xls->XLSWRITE(row, 1, data::Value(data::ALLTRIM(line_name)), false, 1);
        xls->XLSWRITE(row + 1, 1, data::Value(data::ALLTRIM(sub_name)), false, 1);
        row += 2;
      }
      const double costo = number_of(*def_art, "COSTO_ACT");
      const std::string supplier = data::ALLTRIM(text_of(*def_art, "PROVEE_NEG"));
      // The supplier is sought only when DEF_ART names one; otherwise columns 14 to 16 stay blank.
      const bool has_supplier = !supplier.empty() &&
                                provee->Seek(data::Value(m_negocio + data::PADR(supplier, 15))) &&
                                same(text_of(*provee, "CODIGO"), supplier);
      xls->XLSWRITE(row, 1, data::Value(code));
      xls->XLSWRITE(row, 2, data::Value(data::ALLTRIM(text_of(*def_art, "DESCRIP"))));
      xls->XLSWRITE(row, 3, data::Value(data::ALLTRIM(text_of(*def_art, "UNIDAD"))));
      xls->XLSWRITE(row, 4, data::Value(minimo));
      xls->XLSWRITE(row, 5, data::Value(maximo));
      xls->XLSWRITE(row, 6, data::Value(stock));
      // AJUSTE is what is still missing to reach the maximum after pending quantities, the same
      // amount the test at the skip above required to be positive.
      xls->XLSWRITE(row, 7, data::Value(maximo - stock - requested - ordered));
      xls->XLSWRITE(row, 8, data::Value(costo));
      // TOTAL values the gap to the maximum without pending quantities: maximum 50, stock 4 and
      // cost 2 give 92.
      xls->XLSWRITE(row, 9, data::Value((maximo - stock) * costo));
      xls->XLSWRITE(row, 10, data::Value(requested));
      xls->XLSWRITE(row, 11, data::Value(ordered));
      // Date and movement columns are filled only for articles with a DET_INV row.
      if (moved) {
        xls->XLSWRITE(row, 12, data::Value(data::DTOC(last_date)));
        xls->XLSWRITE(row, 13, data::Value(last_move));
      }
      if (has_supplier) {
        xls->XLSWRITE(row, 14, data::Value(supplier));
        xls->XLSWRITE(row, 15, data::Value(data::ALLTRIM(text_of(*provee, "NOMBRE"))));
        xls->XLSWRITE(row, 16, data::Value(data::ALLTRIM(text_of(*provee, "TELEFONO"))));
      }
      // Column widths are set again for each written row, always with the same values.
      xls->XLSCOLSIZE(1, 30);
      xls->XLSCOLSIZE(2, 40);
      for (int c = 3; c <= 12; ++c) xls->XLSCOLSIZE(c, 10);
      xls->XLSCOLSIZE(13, 11);
      xls->XLSCOLSIZE(14, 11);
      xls->XLSCOLSIZE(15, 25);
      xls->XLSCOLSIZE(16, 25);
      row += 1;
    }
    for (data::WDBTable* table : {def_art.get(), det_inv.get(), articulo.get(), lineas.get(), sublinea.get(),
                                  provee.get()})
      data::KILLTABLA(table);
    // An empty optional, rather than an error, tells DO_MIN_MAX that no article qualified.
    if (!xls) return std::optional<MinMaxFile>{};
    auto saved = xls->XLSCLOSE(
        {"MAXIMOS / MINIMOS PENDIENTES", data::DTOC(m_run.stamp.date) + " " + m_run.stamp.time, "", "", m_run.logo},
        "", reports::OpenAfterSave::No, 16, m_run.stamp);
    // Warnings are passed to status before the save result is checked, so they appear even when
    // saving fails.
    for (const std::string& warning : xls->warnings()) status("Aviso: " + warning);
    if (!saved) return saved.error();
    return std::optional<MinMaxFile>{MinMaxFile{*saved, m_run.temp_folder}};
  }

  void status(const std::string& text) const {
    if (m_run.status) m_run.status(text);
  }

  MinMaxRun& m_run;
  std::string m_negocio;
};

bool of_business(const data::WDBTable& table, const std::string& negocio) {
  return !table.Eof() && same(text_of(table, "NEGOCIO"), negocio);
}

// A copy of `file` under a fresh generated name in `folder`; empty when it could not be made.
std::string copy_for_recipient(const MinMaxFile& file, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Names derive from hundredths of a second since midnight, tried upward for at most 1000 values
  // and skipping names that already exist. The first copy attempt decides: a failed copy returns
  // "" without trying another name.
  long stamp = data::hundredths_since_midnight();
  for (int attempt = 0; attempt < 1000; ++attempt, ++stamp) {
    const std::string name = data::generated_file_name(stamp, "XLSX");
    const std::filesystem::path target = folder / name;
    if (std::filesystem::exists(target)) continue;
    if (std::filesystem::copy_file(file.folder / file.name, target, ec)) return name;
    return "";
  }
  return "";
}

}  // namespace

// Each call builds a fresh Calc, so nothing carries over between runs.
data::Result<std::optional<MinMaxFile>> CALC_MIN_MAX(MinMaxRun& run) { return Calc(run).go(); }

MinMaxOutcome DO_MIN_MAX(MinMaxRun& run) {
  MinMaxOutcome outcome;
  // Padded exactly as Calc pads it, so the MAIL_MM seeks match the same prefix.
  const std::string negocio = data::PADR(data::ALLTRIM(run.negocio), kNegocioWidth);
  const auto status = [&run](const std::string& text) {
    if (run.status) run.status(text);
  };
  auto mail_mm = data::USE(run.session, {}, "MAIL_MM", "MAIL_MM");
  bool due = false;
  {
    // start_day runs for each row reached up to the first due one; rows after it are not started
    // in this pass. The started days are saved when this block ends, before any computing. A save
    // failure is only reported.
    occupancy::DayStarts starts(run.day_starts_file);
    mail_mm->Seek(data::Value(negocio));
    for (; of_business(*mail_mm, negocio); mail_mm->Skip()) {
      occupancy::start_day(*mail_mm, starts, run.today);
      if (occupancy::row_is_due(*mail_mm, run.today, run.now)) {
        due = true;
        break;
      }
    }
    if (data::Result<void> saved = starts.save(); !saved) status("Error: " + saved.error().text);
  }
  // With no due row nothing is computed, and the outcome keeps computed false and queued 0.
  if (!due) {
    data::KILLTABLA(mail_mm.get());
    return outcome;
  }
  status("Calculando Mínimos / Máximos...");
  data::Result<std::optional<MinMaxFile>> result = CALC_MIN_MAX(run);
  // Set even when the calculation fails, since the attempt was made.
  outcome.computed = true;
  if (!result) {
    // No list, no mail: the recipients stay due and the next cycle tries again.
    status("Error: " + result.error().text);
    data::KILLTABLA(mail_mm.get());
    return outcome;
  }
  // Second pass over the same rows: due-ness is checked again for each row. An invalid address
  // skips the row without marking it sent.
  mail_mm->Seek(data::Value(negocio));
  for (; of_business(*mail_mm, negocio); mail_mm->Skip()) {
    if (!occupancy::row_is_due(*mail_mm, run.today, run.now)) continue;
    const std::string to = data::ALLTRIM(text_of(*mail_mm, "DESTINO"));
    if (!run.outbox.VALID_EMAIL(to)) continue;
    occupancy::FileMail mail;
    mail.negocio = negocio;
    mail.to = to;
    mail.subject = "Máximos / Mínimos Pendientes";
    mail.usuario = text_of(*mail_mm, "NOMBRE");
    mail.texto1 = "REPORTE MAXIMOS / MINIMOS PENDIENTES";
    mail.titulo1 = "Reporte:";
    mail.delete_after = 1;
    if (*result) {
      // Each recipient gets a separate copy in the send folder. If the copy cannot be made, that
      // recipient gets no mail and is not marked sent.
      const std::string copy = copy_for_recipient(**result, run.send_folder);
      if (copy.empty()) {
        status("Error: no se pudo copiar " + (**result).name + " a " + run.send_folder.string());
        continue;
      }
      mail.attachment = copy;
      // The folder is passed as text ending in "/", with the copy's bare name in attachment.
      mail.attachment_folder = run.send_folder.string() + "/";
    }
    // If queueing fails, the recipient's copy is removed so no orphan file stays in the send
    // folder, and the row is not marked sent.
    if (data::Result<void> queued = run.outbox.queue_file(mail); !queued) {
      status("Error: " + queued.error().text);
      if (!mail.attachment.empty()) {
        std::error_code ignored;
        std::filesystem::remove(run.send_folder / mail.attachment, ignored);
      }
      continue;
    }
    ++outcome.queued;
    // Marking only after a successful queue keeps a failed recipient due for the next cycle's
    // check.
    occupancy::mark_sent(*mail_mm, run.now);
  }
  // The TEMP original is deleted once every recipient has had its own copy made.
  if (*result) {
    std::error_code ignored;
    std::filesystem::remove((**result).folder / (**result).name, ignored);
  }
  data::KILLTABLA(mail_mm.get());
  return outcome;
}

}  // namespace notify::stock
