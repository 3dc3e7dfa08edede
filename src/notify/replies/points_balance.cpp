/*
 * Computes a client's points as of a cut-off date and fills two scratch tables on the way.
 * Computation holds the padded business key, the cut-off and the client found by run. run empties
 * the scratch tables, finds the client and makes three passes: live documents, documents with
 * movements after the cut-off, and documents annulled after it. Each pass feeds SAVE_DETALLE,
 * which recomputes the document's balance from its movement lines, adds a TMP_PTO row and adds to
 * the client's TMP_PTO2 totals. TMP_PTO also serves as the list of documents already counted, so
 * no document is counted twice.
 */
#include "notify/replies/points_balance.h"

#include "base/text.h"
#include "base/value.h"
#include "data/record_lock.h"

namespace notify::replies {

namespace {

using data::Value;

// Business, client and document keys are padded to this width, so that they join into fixed-width
// index keys.
constexpr long kKeyWidth = 15;

// Trims, then pads: " AB " becomes "AB" followed by 13 spaces.
std::string pad(std::string_view text) { return data::PADR(data::ALLTRIM(text), kKeyWidth); }

// Keeps a handle's order and position across a nested lookup, so the enclosing pass goes on where it was.
class KeepPlace {
 public:
  explicit KeepPlace(data::WDBTable& table) : m_table(table), m_recno(table.RecNo()), m_eof(table.Eof()) {}
  ~KeepPlace() {
    // GoTo cannot reach an end-of-file position, so that position is restored by stepping past the
    // last record.
    if (m_eof) {
      m_table.GoBottom();
      m_table.Skip();
    } else {
      m_table.GoTo(m_recno);
    }
  }
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  data::WDBTable& m_table;
  std::uint32_t m_recno;
  bool m_eof;
};

// Goes back to the top after each deletion instead of skipping, and stops when the top is end of
// file. Each deletion is committed under its own record lock.
void empty_table(data::WDBTable& table) {
  table.GoTop();
  while (!table.Eof()) {
    data::RecordLock lock{table};
    table.Delete();
    lock.commit();
    table.GoTop();
  }
}

class Computation {
 public:
  Computation(PointsTables& t, std::string_view negocio, const data::Date& corte)
      : t(t), m_negocio(pad(negocio)), m_corte(corte) {}

  PointsBalance run(std::string_view clave) {
    empty_table(t.TMP_PTO);
    empty_table(t.TMP_PTO2);
    t.AGE_RES.set_order("AGE_RES4");
    // No client under this key: both scratch tables stay empty and the result is {0, 0}.
    if (!t.AGE_RES.Seek(Value(m_negocio + pad(clave)))) return {};
    m_client = t.AGE_RES.get("CODIGO").text();
    {
      data::RecordLock lock{t.TMP_PTO2, data::LockTarget::NewRecord};
      t.TMP_PTO2.put("AGE_RES", Value(m_client));
      t.TMP_PTO2.put("NOMBRE", t.AGE_RES.get("NOMBRE"));
      lock.commit();
    }
    SAVE_ACT_DOCUMENTOS();
    SAVE_SALDO_CERO();
    SAVE_ANULADOS();
    t.TMP_PTO2.GoTop();
    return {t.TMP_PTO2.get("SALDO_PTOS").number(), t.TMP_PTO2.get("REG_PTOS").number()};
  }

 private:
  // True while the handle sits on a record of this business and client. The passes use this as
  // their loop condition, so they stop at the first record with another key.
  bool of_client(data::WDBTable& table, std::string_view client_field = "AGE_RES") const {
    return !table.Eof() && table.get("NEGOCIO").text() == m_negocio &&
           data::PADR(table.get(client_field).text(), kKeyWidth) == data::PADR(m_client, kKeyWidth);
  }

  // Starts from the document's REG_PTOS. For each movement line dated up to the cut-off whose
  // header is not annulled and whose concept exists, it adds the points of a type-0 concept and
  // subtracts those of a type-1 concept. Example: REG_PTOS 100, a type-1 line of 30 and a type-0
  // line of 5 give 75. It sets AB_E_PTO's order and moves that handle.
  double GET_SALDO_DOCUMENTO() {
    double balance = t.DOCUMENT.get("REG_PTOS").number();
    const std::string document = pad(t.DOCUMENT.get("DOCUMENTO").text());
    t.xAB_D_PTO.set_order("AB_D_PTO2");
    t.AB_E_PTO.set_order("AB_E_PTO");
    // One document's lines lie together in AB_D_PTO2 order, so the loop stops at the first line of
    // another business or document.
    for (t.xAB_D_PTO.Seek(Value(m_negocio + document)); !t.xAB_D_PTO.Eof(); t.xAB_D_PTO.Skip()) {
      if (t.xAB_D_PTO.get("NEGOCIO").text() != m_negocio || pad(t.xAB_D_PTO.get("DOCUMENTO").text()) != document)
        break;
      if (t.xAB_D_PTO.get("FECHA").date() > m_corte) continue;
      const std::string movement = pad(t.xAB_D_PTO.get("MOVIMIENTO").text());
      if (!t.AB_E_PTO.Seek(Value(m_negocio + movement))) continue;
      if (t.AB_E_PTO.get("ANULADO").number() != 0) continue;
      if (!t.CONC_PTO.Seek(Value(m_negocio + data::PADR(data::ALLTRIM(t.AB_E_PTO.get("CONCEPTO").text()), 4))))
        continue;
      const double points = t.xAB_D_PTO.get("PUNTOS").number();
      const double kind = t.CONC_PTO.get("TIPO").number();
      if (kind == 0) balance += points;
      if (kind == 1) balance -= points;
    }
    return balance;
  }

  bool already_recorded(const std::string& document) {
    return t.TMP_PTO.Seek(Value(pad(document)));
  }

  void SAVE_DETALLE() {
    const double balance = GET_SALDO_DOCUMENTO();
    // A document with a zero balance is neither recorded nor totalled, so a later pass can meet it
    // and compute it again.
    if (balance == 0) return;
    const double registered = t.DOCUMENT.get("REG_PTOS").number();
    {
      data::RecordLock lock{t.TMP_PTO, data::LockTarget::NewRecord};
      t.TMP_PTO.put("AGE_RES", Value(m_client));
      t.TMP_PTO.put("DOCUMENTO", t.DOCUMENT.get("DOCUMENTO"));
      t.TMP_PTO.put("REG_PTOS", Value(registered));
      t.TMP_PTO.put("SALDO_PTOS", Value(balance));
      lock.commit();
    }
    // The row written by run is normally found here; the insert only covers the case where it is
    // missing.
    if (!t.TMP_PTO2.Seek(Value(pad(m_client)))) {
      data::RecordLock lock{t.TMP_PTO2, data::LockTarget::NewRecord};
      t.TMP_PTO2.put("AGE_RES", Value(m_client));
      t.TMP_PTO2.put("NOMBRE", t.AGE_RES.get("NOMBRE"));
      lock.commit();
    }
    data::RecordLock lock{t.TMP_PTO2};
    t.TMP_PTO2.put("REG_PTOS", Value(t.TMP_PTO2.get("REG_PTOS").number() + registered));
    t.TMP_PTO2.put("SALDO_PTOS", Value(t.TMP_PTO2.get("SALDO_PTOS").number() + balance));
    lock.commit();
  }

  void SAVE_ACT_DOCUMENTOS() {
    t.DOCUMENT.set_order("DOCUMEN34");
    // The first document of this client with SALDO_PTOS at or below zero ends the pass; documents
    // after it are not read.
    for (t.DOCUMENT.Seek(Value(m_negocio + pad(m_client) + "0"), true); of_client(t.DOCUMENT); t.DOCUMENT.Skip()) {
      if (t.DOCUMENT.get("SALDO_PTOS").number() <= 0) break;
      if (t.DOCUMENT.get("FECHA").date() > m_corte) continue;
      if (!data::ALLTRIM(t.DOCUMENT.get("ANULADO").text()).empty()) continue;
      if (already_recorded(t.DOCUMENT.get("DOCUMENTO").text())) continue;
      SAVE_DETALLE();
    }
  }

  void SAVE_SALDO_CERO() {
    t.AB_E_PTO.set_order("AB_E_PTO5");
    t.AB_D_PTO.set_order("AB_D_PTO");
    t.DOCUMENT.set_order("DOCUMENT");
    // Starts at the client's movements dated from the day after the cut-off. The documents those
    // movements touch are judged as of the cut-off, whatever their SALDO_PTOS is now.
    const data::Date next_day = m_corte + 1;
    for (t.AB_E_PTO.Seek(Value(m_negocio + pad(m_client) + data::DTOS(next_day)), true); of_client(t.AB_E_PTO);
         t.AB_E_PTO.Skip()) {
      const std::string movement = pad(t.AB_E_PTO.get("MOVIMIENTO").text());
      for (t.AB_D_PTO.Seek(Value(m_negocio + movement)); !t.AB_D_PTO.Eof(); t.AB_D_PTO.Skip()) {
        if (t.AB_D_PTO.get("NEGOCIO").text() != m_negocio || pad(t.AB_D_PTO.get("MOVIMIENTO").text()) != movement)
          break;
        if (!t.DOCUMENT.Seek(Value(m_negocio + pad(t.AB_D_PTO.get("DOCUMENTO").text())))) continue;
        if (t.DOCUMENT.get("FECHA").date() > m_corte) continue;
        const data::Date annulled = t.DOCUMENT.get("F_ANULA").date();
        // A document annulled before the cut-off held nothing then; one annulled on the cut-off
        // day or later still counts here.
        if (!annulled.is_blank() && annulled < m_corte) continue;
        if (already_recorded(t.DOCUMENT.get("DOCUMENTO").text())) continue;
        // The movement's position matters to the enclosing pass; the balance reads AB_E_PTO by number.
        const KeepPlace keep{t.AB_E_PTO};
        t.AB_E_PTO.set_order("AB_E_PTO");
        SAVE_DETALLE();
        // Puts back the enclosing loop's order before KeepPlace restores the record at the end of
        // the scope, so the next Skip follows AB_E_PTO5.
        t.AB_E_PTO.set_order("AB_E_PTO5");
      }
    }
  }

  void SAVE_ANULADOS() {
    t.DOCUMENT.set_order("DOCUMEN18");
    t.AGE_RES.set_order("AGE_RES");
    for (t.DOCUMENT.Seek(Value(m_negocio + pad(m_client) + data::DTOS(m_corte)), true); of_client(t.DOCUMENT);
         t.DOCUMENT.Skip()) {
      if (t.DOCUMENT.get("FECHA").date() > m_corte) continue;
      // A document annulled on the cut-off day itself is passed over by this pass.
      if (t.DOCUMENT.get("F_ANULA").date() == m_corte) continue;
      // Only a document annulled after the cut-off still held its points then; a live one was judged by
      // the first pass, and one annulled before the cut-off holds nothing.
      if (data::ALLTRIM(t.DOCUMENT.get("ANULADO").text()).empty()) continue;
      if (!(t.DOCUMENT.get("F_ANULA").date() > m_corte)) continue;
      if (already_recorded(t.DOCUMENT.get("DOCUMENTO").text())) continue;
      // The seek result is not checked; it positions AGE_RES because SAVE_DETALLE copies NOMBRE
      // from AGE_RES when it creates a totals row.
      t.AGE_RES.Seek(Value(m_negocio + pad(t.DOCUMENT.get("AGE_RES").text())));
      SAVE_DETALLE();
    }
  }

  PointsTables& t;
  std::string m_negocio;
  data::Date m_corte;
  std::string m_client;
};

}  // namespace

// Each call builds a new Computation and looks up the client again. The table handles are shared,
// and they stay wherever the passes leave them.
PointsBalance GET_PUNTOS(PointsTables& tables, std::string_view negocio, std::string_view clave,
                         const data::Date& corte) {
  return Computation(tables, negocio, corte).run(clave);
}

}  // namespace notify::replies
