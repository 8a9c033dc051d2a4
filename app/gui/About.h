// The About box: a picture, the program's icon, a credit line, a date and OK.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace orolith {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* owner = nullptr);

  QFrame* Panel1;
  QLabel* Image1;
  QLabel* ProgramIcon;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* BitBtn1;
};

}  // namespace orolith
