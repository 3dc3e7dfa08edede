/*
 * Runs the toolbar strip of the main frame: a business selector, a user field and a keyboard
 * button. Picking a business opens the change dialog and meanwhile loads the session of no user.
 * The dialog answers with kBusinessChangeConfirmed or kBusinessChangeCancelled through the
 * subclassed window procedure. On confirmation the toolbar loads the user's rights, menus,
 * replacements and rate reminder; on cancellation it restores the old business. I_am_Out is false
 * while a change dialog is open, and PROC_NEGOCIOS ignores selections then. Cur_Neg holds the
 * business in force. When F_INV's PREC_AUTO is 1, a 30-second timer posts kPriceCheck, which
 * applies due prices.
 */
#include "shell/toolbar_mtoolbar.h"

#include <filesystem>
#include <memory>

#include "base/text.h"
#include "data/use_table.h"
#include "data/wdbtable.h"
#include "shell/change_negocio.h"
#include "shell/frame_principal.h"
#include "shell/teclado.h"
#include "shell/toolbar_business.h"
#include "shell/toolbar_messages.h"
#include "shell/toolbar_prices.h"
#include "startup/clock_globals.h"
#include "startup/settings.h"
#include "startup/system_tables.h"

namespace shell {

using namespace ui::platform;

namespace {

constexpr int kBusinessWidth = 15;
constexpr int kNameWidth = 20;  // USUARIOS->NOMBRE when the table does not say.
constexpr std::int64_t kSelectionChanged = 1;
constexpr std::uint32_t kStopIcon = 16;

// A value that is not text becomes 15 blanks.
std::string code_of(const data::Value& business) {
  return data::PADR(business.is_text() ? business.text() : std::string(), kBusinessWidth);
}

// The code an entry of the selector carries: the first element of its cargo {CODIGO, LOGO, LOGO2}.
data::Value entry_code(const data::Value& cargo) {
  // A missing or empty cargo gives an empty Value.
  if (!cargo.is_list() || cargo.list().empty()) return {};
  return cargo.list()[0];
}

}  // namespace

MToolBar::MToolBar(Principal& frame, std::string_view resource_name) : m_frame(&frame) {
  I_am_Out = true;
  ui::DialogOptions options;
  options.is_strip = true;
  if (!Init(frame, resource_name, options)) return;
  lNoCancel = true;  // The strip stays for the life of the frame.
  startup::Settings& s = startup::settings();

  std::error_code ec;
  // The error_code overload makes a filesystem error read as "no picture" instead of throwing, and
  // the button falls back to WEBSERV1.
  const bool has_picture = std::filesystem::exists(s.program_folder.find("BMP/KEYBOARD.BMP"), ec);
  const std::string picture = has_picture ? "KEYBOARD" : "WEBSERV1";
  oKeyboard.Init(*this, kKeyboardButton, ui::FlatPictures{picture, picture, picture, "Teclado Virtual"});
  Add(oKeyboard, [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
    oKeyboard.on_command();
    GO_TECLADO();
    return 1;
  });
  oNegocios.Init(*this, kBusinessSelector);
  Add(oNegocios, [this](ui::WDIALOG&, ui::WControlWindow&, int code) -> std::int64_t {
    PROC_NEGOCIOS(code);
    return 1;
  });
  oUser.Init(*this, kUserField);
  Show();
  // XTBARSELF makes this toolbar reachable process-wide; the destructor clears it only while it
  // holds an MToolBar pointer.
  s.XTBARSELF = this;

  // The lambda shares `level` and reads it when each message arrives, after it has been set from
  // SUBCLASSWINDOW. Only the listed messages reach handler.
  auto level = std::make_shared<int>(0);
  *level = ws().SUBCLASSWINDOW(
      hWnd(), guarded([this, level](Handle w, MessageId m, const Param& wp, const Param& lp) {
        return handler(*level, w, m, wp, lp);
      }),
      MessageFilter::only({WM_KEYDOWN, 2023, kListTakeVirtualText, 1975, kWebServerDone, 5120, 5121, WM_PAINT,
                           WM_TIMER, kPriceCheck, kBusinessChangeConfirmed, kBusinessChangeCancelled}));

  // The selector must be filled first, because RET_NEGOCIO reads its current entry (the first,
  // after GoTop).
  LOAD_NEGOCIOS();
  LOAD_TRADUCT(RET_NEGOCIO());

  Prec_Auto = 0;
  if (has_table("F_INV")) {
    const std::unique_ptr<data::WDBTable> settings_row = data::USE(frame.services().tables, {}, "F_INV");
    settings_row->GoTop();
    // FieldPos 0 means F_INV has no PREC_AUTO field; an empty table also leaves Prec_Auto at 0.
    if (settings_row->FieldPos("PREC_AUTO") != 0 && !settings_row->Eof()) {
      Prec_Auto = static_cast<int>(settings_row->get("PREC_AUTO").number());
    }
  }
  if (Prec_Auto == 1) ws().SETTIMER(hWnd(), kPriceTimer, kPriceTimerMs);
}

MToolBar::~MToolBar() {
  if (std::any_cast<MToolBar*>(&startup::settings().XTBARSELF)) startup::settings().XTBARSELF.reset();
}

bool MToolBar::has_table(std::string_view name) const {
  std::error_code ec;
  return std::filesystem::exists(
      startup::settings().program_folder.find("BASES/" + std::string(name) + ".DBF"), ec);
}

// Every message is passed on to the previous procedure after it is handled here. The timer only
// posts kPriceCheck, so the price check runs as a message of its own.
std::int64_t MToolBar::handler(int level, Handle window, MessageId message, const Param& wParam,
                               const Param& lParam) {
  switch (message) {
    case kBusinessChangeConfirmed:
      on_confirmed();
      break;
    case kBusinessChangeCancelled:
      on_cancelled();
      break;
    case WM_TIMER:
      if (wParam.number() == kPriceTimer) ws().POSTMESSAGE(hWnd(), kPriceCheck);
      break;
    case kPriceCheck:
      CHEQUEA_PRECIOS();
      break;
    default:
      break;  // The suite's other modules' buttons, help and sockets: nothing here.
  }
  return ws().CALLWINDOWPROC(level, window, message, wParam, lParam);
}

void MToolBar::LOAD_NEGOCIOS() {
  oNegocios.CLEAR();
  const std::unique_ptr<data::WDBTable> businesses =
      data::USE(m_frame->services().tables, {}, "NEGOCIOS", "NEGOCIOS");
  // Without a LOGO2 field a blank takes its place, so every cargo has the three elements
  // RET_NEGOCIO requires.
  const bool has_logo2 = businesses->FieldPos("LOGO2") != 0;
  for (businesses->GoTop(); !businesses->Eof(); businesses->Skip()) {
    data::ValueList cargo{businesses->get("CODIGO"), businesses->get("LOGO"),
                          has_logo2 ? businesses->get("LOGO2") : data::Value("")};
    oNegocios.Add(data::RTRIM(businesses->get("DESCRIP").text()), 0, data::Value(std::move(cargo)));
  }
  oNegocios.GoTop();
}

// Returns an empty Value for a cargo shorter than three elements. Otherwise it also sets the logo
// settings of the selected business as a side effect.
data::Value MToolBar::RET_NEGOCIO() {
  const data::Value cargo = oNegocios.CurCargo();
  if (!cargo.is_list() || cargo.list().size() < 3) return {};
  startup::Settings& s = startup::settings();
  s.XLOGOFILE = data::ALLTRIM(cargo.list()[1].text());
  s.XLOGO2 = data::ALLTRIM(cargo.list()[2].text());
  return cargo.list()[0];
}

// An empty code selects the first entry. Otherwise the entries (numbered from 1) are searched by
// padded code, and a code that is not found leaves both the selection and Cur_Neg unchanged.
void MToolBar::SETNEGOCIO(const data::Value& code) {
  if (code.is_empty()) {
    oNegocios.GoTop();
    Cur_Neg = entry_code(oNegocios.CurCargo());
    return;
  }
  const std::string wanted = code_of(code);
  for (std::size_t i = 1; i <= oNegocios.Len(); ++i) {
    if (code_of(entry_code(oNegocios.bItems.GET(i))) == wanted) {
      oNegocios._Position(i);
      Cur_Neg = entry_code(oNegocios.CurCargo());
      return;
    }
  }
}

void MToolBar::PROC_NEGOCIOS(int code) {
  // Acts only on a selection change, while no change dialog is open and the strip has a window.
  if (code != kSelectionChanged || !I_am_Out || !hWnd()) return;
  if (!entry_code(oNegocios.CurCargo()).is_text()) return;  // Nothing chosen: a site without businesses.
  uName = data::Value();
  I_am_Out = false;
  auto dialog = std::make_unique<CHANGE_NEGOCIO>(*this, "CHANGE_NEG", RET_NEGOCIO(), m_frame->ACT_USER);
  // When the dialog has no window, I_am_Out is restored and the strip enabled, so another business
  // can be picked.
  if (dialog->hWnd()) {
    m_change_dialog = dialog->hWnd();
    host().adopt(std::move(dialog));
  } else {
    I_am_Out = true;
    ws().ENABLEWINDOW(hWnd(), true);
  }
  // While the change runs nobody is logged in: the session of no user in the new business.
  LOAD_DERECHOS(data::Value(kNoUserName));
  m_frame->MenuSet(0, nullptr, m_frame->ACT_NEG);
}

void MToolBar::on_confirmed() {
  startup::Settings& s = startup::settings();
  // An empty uName means no user was accepted: only the selector goes back to Cur_Neg.
  if (uName.is_empty()) {
    SETNEGOCIO(Cur_Neg);
    return;
  }
  s.XU_COMP = RET_NEGOCIO();
  m_frame->MENU_EDIT.clear();
  LOAD_DERECHOS(uName);
  m_frame->MenuSet(0, nullptr, m_frame->ACT_NEG);
  // Cur_Neg takes the ACT_NEG that LOAD_DERECHOS just set, so a later cancellation returns to this
  // business.
  Cur_Neg = m_frame->ACT_NEG;
  LOAD_TRADUCT(Cur_Neg);
  CHECK_CAMBIO();
  if (s.XU_COMP.is_text()) {
    const std::unique_ptr<data::WDBTable> businesses =
        data::USE(m_frame->services().tables, {}, "NEGOCIOS", "NEGOCIOS");
    // XMANEJO_TC changes only when the row is found and the field exists; otherwise it keeps its
    // previous value.
    if (businesses->Seek(s.XU_COMP) && businesses->FieldPos("MANEJO_TC") != 0) {
      s.XMANEJO_TC = businesses->get("MANEJO_TC");
    }
  }
}

void MToolBar::on_cancelled() {
  // The selector is restored first, so RET_NEGOCIO inside LOAD_DERECHOS reads the old business.
  SETNEGOCIO(Cur_Neg);
  LOAD_DERECHOS(uName);
  m_frame->MenuSet(0, nullptr, Cur_Neg);
}

void MToolBar::LOAD_DERECHOS(const data::Value& name) {
  // An empty or all-blank name changes nothing.
  if (name.is_empty() || (name.is_text() && data::ALLTRIM(name.text()).empty())) return;
  data::TableSession& tables = m_frame->services().tables;
  startup::Settings& s = startup::settings();
  SessionValues values;
  {
    const std::unique_ptr<data::WDBTable> users = data::USE(tables, {}, "USUARIOS", "USUARIOS");
    m_frame->ACT_NEG = RET_NEGOCIO();
    const int position = users->FieldPos("NOMBRE");
    // The key width is NOMBRE's width, or 20 when the table has no such field.
    const int width = position == 0 ? kNameWidth : users->table().field(position).width;
    const std::string typed = data::RTRIM(name.text());
    // A name longer than the field would find the user it begins with: it finds nobody.
    if (data::LEN(typed) > static_cast<std::size_t>(width) ||
        !users->Seek(data::Value(user_key(code_of(m_frame->ACT_NEG), typed, width)))) {
      // GoBottom then Skip moves past the last row onto the blank row at EOF, which reads as
      // supervisor 0 and user 0; an empty table is already at EOF.
      users->GoBottom();
      if (!users->Eof()) users->Skip();
    }
    m_frame->ACT_USER = name;
    values = read_session_values(tables, *users);
  }
  // The frame's ACT_UID is set here because apply_session_values leaves it to the caller.
  m_frame->ACT_UID = values.ACT_UID;
  const RightsVectors rights = read_rights(tables, code_of(m_frame->ACT_NEG), values.ACT_UID,
                                           values.XSUPERACCESS.number() == 1, values.PERMISO1);
  m_frame->MENU_VEC = rights.rights;
  m_frame->MENU_CHK = rights.checks;
  apply_session_values(s, values);
  startup::sync_table_settings(s, tables);
  if (hWnd()) set_item_text(kUserField, s.XUSER_ABREVIA);
}

void MToolBar::LOAD_TRADUCT(const data::Value& business) {
  startup::Settings& s = startup::settings();
  // Without TRADUCT.DBF the list is emptied, so the previous business's replacements do not stay
  // in force.
  s.XTRADUCT = has_table("TRADUCT") ? shell::LOAD_TRADUCT(m_frame->services().tables, code_of(business))
                                    : data::ValueList{};
}

void MToolBar::CHECK_CAMBIO() {
  // The reminder runs only when both T_CAMBIO.DBF and MONEDAS.DBF exist.
  if (!has_table("T_CAMBIO") || !has_table("MONEDAS")) return;
  const std::string text = shell::CHECK_CAMBIO(m_frame->services().tables, code_of(Cur_Neg), startup::XDATE(),
                                               startup::settings().workstation_clock->today());
  if (!text.empty()) ws().MESSAGE_BOX(text, "Atención", kStopIcon);
}

void MToolBar::CHEQUEA_PRECIOS() {
  // Prices are not applied while IN_CH_STRUC is 1 or automatic prices are off.
  if (startup::settings().IN_CH_STRUC.number() == 1 || Prec_Auto == 0) return;
  APLICA_PRECIOS_DUE(m_frame->services().tables, code_of(Cur_Neg), startup::XDATE(), startup::XTIME());
}

void MToolBar::GO_TECLADO() {
  if (!m_frame->is_attended) return;  // Nobody sees the screen: a keyboard would only wait.
  // The keyboard types into the control recorded in XOLD_DLGFOCUS.
  const Handle target = static_cast<Handle>(startup::settings().XOLD_DLGFOCUS);
  host().adopt(std::make_unique<TECLADO>(*m_frame, target));
}

int MToolBar::GET_ACTIVO() const { return m_frame->Activo; }

// Without a window the height is 0.
int MToolBar::Height() const { return hWnd() ? ws().GETCLIENTRECT(hWnd()).height() : 0; }

}  // namespace shell
