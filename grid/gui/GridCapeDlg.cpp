/*
 * Builds the grid header dialog, a fixed window whose sunken panel holds five navy labels filled
 * from GridCaptionLines. Each key press is turned into a Windows virtual key code and passed to
 * FormKeyDown, which closes the dialog on Escape. keyPressEvent accepts every key and never calls
 * QDialog's handler, so Enter does nothing. TGSGrid::GetGridCapeDlg reloads Cape, fills a dialog
 * made on the stack and shows it modally.
 */
#include "grid/gui/GridCapeDlg.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

#include "grid/gui/cmGSGrid.h"
#include "platform/gui/QtDialogs.h"

namespace orolith {

namespace {

// Shared by VirtualKey and FormKeyDown, so the code produced and the code tested always agree.
constexpr std::uint16_t kVirtualKeyEscape = 27;

// Windows virtual key codes for the keys a handler may care about; other keys
// are 0.
std::uint16_t VirtualKey(const QKeyEvent& event) {
  const int key = event.key();
  // Qt gives the capital's code for a letter typed in either case, e.g. 'a' arrives as Qt::Key_A,
  // 65, and 65 is returned.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
    return static_cast<std::uint16_t>(key);  // Qt uses the same codes here
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    // The main Return key and the keypad Enter both become 13.
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return kVirtualKeyEscape;
    case Qt::Key_Space: return 32;
    default: return 0;
  }
}

QLabel* InfoLabel(const char* name, int top, QWidget* panel) {
  auto* label = new QLabel(panel);
  label->setObjectName(name);
  label->move(8, top);
  QFont font("Arial");
  font.setPixelSize(13);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
  label->setPalette(palette);
  return label;
}

void SetLabelText(QLabel* label, const std::string& text) {
  label->setText(QString::fromStdString(text));
  label->adjustSize();  // the label fits its text
}

}  // namespace

TCaptionDlg::TCaptionDlg(QWidget* owner) : QDialog(owner) {
  setObjectName("CaptionDlg");
  setWindowTitle("Grid Caption");
  // A fixed dialog border: no resizing, no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // The 233 by 97 panel placed at 8,8 leaves a margin of 9 pixels on the right and at the bottom.
  setFixedSize(250, 114);
  move(222, 193);
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  QPalette palette = this->palette();
  // Takes the button colour as the background; setAutoFillBackground below makes the dialog paint
  // it.
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(8, 8, 233, 97);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(1);

  lblSizeInfo = InfoLabel("lblSizeInfo", 8, Panel1);
  lblXInfo = InfoLabel("lblXInfo", 24, Panel1);
  lblYInfo = InfoLabel("lblYInfo", 40, Panel1);
  lblZInfo = InfoLabel("lblZInfo", 56, Panel1);
  lblStepInfo = InfoLabel("lblStepInfo", 72, Panel1);
}

void TCaptionDlg::SetGridCaptionToDialog(const rcGridCape& GridCaption) {
  const std::array<std::string, 5> lines = GridCaptionLines(GridCaption);
  // Same order as the lines: sizes, X, Y, Z, step.
  QLabel* const labels[5] = {lblSizeInfo, lblXInfo, lblYInfo, lblZInfo, lblStepInfo};
  for (std::size_t i = 0; i < lines.size(); ++i) SetLabelText(labels[i], lines[i]);
}

void TCaptionDlg::FormKeyDown(QObject*, std::uint16_t& Key, Qt::KeyboardModifiers) {
  // Sender and Shift are ignored; Key is never changed.
  if (Key == kVirtualKeyEscape) close();
}

void TCaptionDlg::keyPressEvent(QKeyEvent* event) {
  std::uint16_t key = VirtualKey(*event);
  FormKeyDown(this, key, event->modifiers());
  // Accepted, so the key does not go on to a parent widget.
  event->accept();
}

void TGSGrid::GetGridCapeDlg() {
  // Refreshes Cape from the open grid before it is shown.
  GetGridCape();
  // Made for this one showing and gone with it.
  TCaptionDlg dialog;
  dialog.SetGridCaptionToDialog(Cape);
  // Replaces the constructor's "Grid Caption" title.
  dialog.setWindowTitle(QString::fromStdString(GridName));
  ExecModal(dialog);
}

}  // namespace orolith
