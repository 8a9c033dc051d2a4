#include "app/gui/TilePreview.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/gui/ReliefLoader.h"
#include "platform/gui/Application.h"

namespace orolith {

namespace {

constexpr char kCaption[] = "Tile preview";
constexpr char kNoTile[] = "No tile loaded";
constexpr char kLoading[] = "Reading the tile's samples...";

}  // namespace

TilePreviewWindow::TilePreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), view_(new TilePreviewView(this)), status_(new QLabel(this)) {
  setObjectName("TilePreview");
  setWindowTitle(kCaption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(true);
  bar->addWidget(status_, 1);
  layout->addWidget(bar);
  setFocusProxy(view_);
  resize(640, 600);
  view_->Clear(kNoTile);

  connect(view_, &TilePreviewView::StatusChanged, status_, &QLabel::setText);
  connect(view_, &TilePreviewView::EdgesChosen, this, &TilePreviewWindow::EdgesChosen);
  loader_ = std::make_unique<ReliefLoader>(
      this, [this](std::shared_ptr<const ReliefPyramid> relief, const std::string& error) {
        // Delivered as a queued call: nothing may unwind through the event loop.
        Guarded([&] {
          if (relief)
            view_->SetRelief(std::move(relief));
          else
            view_->ShowMessage(QString::fromStdString(error));
        })();
      });
}

TilePreviewWindow::~TilePreviewWindow() = default;

void TilePreviewWindow::ShowTile(const DemTileHeader& header, const std::string& dir) {
  setWindowTitle(QString(kCaption) + " - " + QString::fromStdString(TileName(dir)));
  view_->SetTile(header, kLoading);
  loader_->Load(header, TileSamplePath(dir));
}

void TilePreviewWindow::ClearTile() {
  setWindowTitle(kCaption);
  loader_->Cancel();
  view_->Clear(kNoTile);
}

bool TilePreviewWindow::Loading() const { return loader_->Busy(); }

void TilePreviewWindow::closeEvent(QCloseEvent* event) {
  ClearTile();
  QWidget::closeEvent(event);
}

}  // namespace orolith
