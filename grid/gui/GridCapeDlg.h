// TCaptionDlg: a small fixed window that shows a grid header in five lines
// (node counts, X, Y and Z ranges, node spacing). Escape closes it; no other
// key does anything, Enter included.
#pragma once

#include <QDialog>
#include <cstdint>

#include "grid/GSGridTypes.h"
#include "grid/GridCapeText.h"

class QFrame;
class QKeyEvent;
class QLabel;

namespace orolith {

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

}  // namespace orolith
