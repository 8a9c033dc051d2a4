#include "app/gui/TilePreview.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/gui/ReliefLoader.h"
#include "app/gui/TileDrop.h"
#include "platform/gui/Application.h"

namespace orolith {

namespace {

constexpr char kCaption[] = "Tile preview";
constexpr char kNoTile[] = "No tile loaded";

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
  setAcceptDrops(true);
  resize(640, 600);
  view_->Clear(kNoTile);

  connect(view_, &TilePreviewView::StatusChanged, status_, &QLabel::setText);
  connect(view_, &TilePreviewView::EdgesChosen, this, &TilePreviewWindow::EdgesChosen);
  // Delivered as queued calls: nothing may unwind through the event loop.
  loader_ = std::make_unique<ReliefLoader>(
      this,
      [this](ReliefLoader::Loaded loaded, const std::string& error) {
        Guarded([&] {
          if (loaded.relief)
            view_->SetRelief(std::move(loaded.relief), std::move(loaded.picture), loaded.view);
          else
            view_->ShowMessage(QString::fromStdString(error));
        })();
      },
      [this](const std::shared_ptr<const TileSetRelief>& relief, const std::string& error) {
        Guarded([&] { view_->Fetched(relief.get(), error); })();
      });
  view_->OnFetch = [this](const std::shared_ptr<const TileSetRelief>& relief, std::vector<ChunkKey> chunks,
                          std::optional<TilePreviewView::SamplePlace> sample) {
    loader_->Fetch(relief, std::move(chunks), sample);
  };
}

TilePreviewWindow::~TilePreviewWindow() = default;

void TilePreviewWindow::ShowTile(const DemTileHeader& header, const std::string& dir) {
  ShowSet(TileSet::SingleTile(header, TileSamplePath(dir)));
}

void TilePreviewWindow::ShowSet(std::shared_ptr<const TileSet> set, const TileSetRelief::Options& options) {
  // A tile or a set is named by its directory.
  setWindowTitle(QString(kCaption) + " - " + QString::fromStdString(TileName(set->Directory())));
  // The status line whole, whatever lies under the mouse: the window is at
  // least as wide as its widest line.
  status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(
      TilePreviewView::WidestStatus(set->Box(), set->Heights() == HeightType::Float32)));
  // A window not shown yet lays out its view only when shown: at the size
  // it will be shown at, the first picture is the one it shows.
  layout()->activate();
  view_->SetTile(set->Box(), TileSetRelief::LoadingText(*set), set->TurnCols());
  // The worker draws the first picture too, for the view shown now.
  loader_->LoadSet(std::move(set), options, ReliefLoader::FirstView{view_->CurrentView(), view_->Background()});
}

void TilePreviewWindow::ClearTile() {
  setWindowTitle(kCaption);
  loader_->Cancel();
  view_->Clear(kNoTile);
  status_->setMinimumWidth(0);
}

bool TilePreviewWindow::Loading() const { return loader_->Busy(); }

// Taken here as on the main window, which does the loading (and refuses it
// while a conversion runs).
void TilePreviewWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedTileDirectory(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TilePreviewWindow::dropEvent(QDropEvent* event) {
  if (DroppedTileDirectory(event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
  emit Dropped(event->mimeData());
}

void TilePreviewWindow::closeEvent(QCloseEvent* event) {
  ClearTile();
  QWidget::closeEvent(event);
}

}  // namespace orolith
