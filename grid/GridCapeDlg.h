// TCaptionDlg: a small fixed window that shows a grid header in five lines
// (node counts, X, Y and Z ranges, node spacing). Escape closes it; no other
// key does anything, Enter included.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "grid/GSGridTypes.h"

class QFrame;
class QKeyEvent;
class QLabel;

namespace orolith {

// The five lines the dialog shows for a header, top to bottom: node counts,
// X, Y and Z ranges, node spacing. Apart from the widget so that front ends
// without a window print the very same texts.
std::array<std::string, 5> GridCaptionLines(const rcGridCape& GridCaption);

class TCaptionDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TCaptionDlg(QWidget* owner = nullptr);

  // Fills the five labels from any header record.
  void SetGridCaptionToDialog(const rcGridCape& GridCaption);
  // Key is the virtual key code (27 Escape, 13 Enter, letters their capital).
  void FormKeyDown(QObject* Sender, std::uint16_t& Key, Qt::KeyboardModifiers Shift);

  QFrame* Panel1;
  QLabel* lblSizeInfo;
  QLabel* lblXInfo;
  QLabel* lblYInfo;
  QLabel* lblZInfo;
  QLabel* lblStepInfo;

 protected:
  // Every key goes to FormKeyDown: the dialog's own Enter and Escape
  // handling must not act on its own.
  void keyPressEvent(QKeyEvent* event) override;
};

// A header number of the dialog: fixed point with three decimals and "."
// whatever the locale, right-aligned in width characters (wider when it needs
// more). From 2^119 (about 6.6e35) in magnitude, and for NaN and infinities,
// the form is scientific with three decimals, such as 1.701E+38.
std::string CapeNumberText(double v, int width);

}  // namespace orolith
