/*
 * Lays out the fixed-size About dialog by hand, with each rectangle given in design pixels and
 * scaled by FormScale from the dialog's font. A sunken panel holds a landscape picture, the icon
 * and two white caption lines, an OK button accepts, and the box is centred on its screen.
 */
#include "app/gui/About.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/qt/Artwork.h"
#include "app/gui/FormScale.h"

namespace orolith {

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  // Drawn in pixels for another font, scaled to the box's own as the main
  // window is.
  const FormScale scale(font());
  setFixedSize(scale.Size(286, 213));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  Panel1 = new QFrame(this);
  Panel1->setGeometry(scale.Rect(8, 8, 270, 161));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(2);

  Image1 = new QLabel(Panel1);
  // The picture fills the panel inside its 2-pixel frame and is drawn at exactly that size.
  Image1->setGeometry(Panel1->contentsRect());
  Image1->setPixmap(LandscapePicture(Image1->width(), Image1->height()));

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setGeometry(scale.Rect(0, 0, 33, 33));
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setPixmap(orolith::ProgramIcon().pixmap(32, 32));

  const QString white = "color: white; background: transparent;";
  // The lines are transparent over the picture: each may run on to the
  // panel's inner edge, whatever its text.
  const int innerRight = Panel1->contentsRect().right() + 1;
  auto lineAt = [&](int x, int y) {
    // Only the scaled x, y and height are kept; the width is recomputed so the line reaches the
    // panel's inner right edge.
    const QRect design = scale.Rect(x, y, 0, 13);
    return QRect(design.x(), design.y(), innerRight - design.x(), design.height());
  };
  Label1 = new QLabel("Orolith: elevation windows to text and grids", Panel1);
  Label1->setGeometry(lineAt(16, 128));
  Label1->setStyleSheet(white);
  Label2 = new QLabel("Version " OROLITH_VERSION ", December 2026", Panel1);
  Label2->setGeometry(lineAt(40, 144));
  Label2->setStyleSheet(white);

  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setGeometry(scale.Rect(112, 184, 75, 25));
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

  if (const QScreen* screen = this->screen()) {
    // Centres the dialog on the whole screen geometry rather than the available area, using the
    // fixed size set above.
    const QRect area = screen->geometry();
    move(area.center() - rect().center());
  }
}

}  // namespace orolith
